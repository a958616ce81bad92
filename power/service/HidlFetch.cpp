// The passthrough entry point: the legacy power module, opened when it can
// be, wrapped in a Power object.
#include <android/log.h>

#include "Power.h"

using vendor::korvalen::hardware::power::V2_0::IPower;
using vendor::korvalen::hardware::power::V2_0::implementation::Power;

extern "C" IPower* HIDL_FETCH_IPower(const char* /* name */) {
  constexpr const char* kTag = "vendor.korvalen.hardware.power@2.0-impl";
  const hw_module_t* module = nullptr;
  int err = hw_get_module(POWER_HARDWARE_MODULE_ID, &module);
  if (err != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "hw_get_module %s failed: %d",
                        POWER_HARDWARE_MODULE_ID, err);
    return nullptr;
  }
  if (module->methods && module->methods->open) {
    hw_device_t* device = nullptr;
    err = module->methods->open(module, POWER_HARDWARE_MODULE_ID, &device);
    if (err != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "Passthrough failed to load legacy HAL.");
      return nullptr;
    }
    // The board's device is a power_module record of its own.
    return new Power(reinterpret_cast<power_module*>(device));
  }
  return new Power(reinterpret_cast<power_module*>(const_cast<hw_module_t*>(module)));
}
