/*
 * Starts the LED HAL service. It logs that it is ready, sets up one RPC thread that the caller
 * will join, and fetches the in-process passthrough implementation. It then registers that
 * implementation as the default instance and blocks in the pool. Each way out returns its own
 * status, and main passes that status through led_exit_status to get the process exit code.
 */
#include "LedServiceMain.h"

#include <hidl/HidlTransportSupport.h>
#include <log/log.h>
#include <utils/Errors.h>
#include <vendor/korvalen/hardware/led/1.0/ILed.h>

using ::android::sp;
using ::vendor::korvalen::hardware::led::V1_0::ILed;

namespace {

constexpr const char* kInstance = "default";

}  // namespace

int led_service_main() {
  try {
    __android_log_print(ANDROID_LOG_INFO, nullptr, "Led hidle service is now ready");
    ::android::hardware::configureRpcThreadpool(1, true /* callerWillJoin */);
    ::android::status_t status;
    {
      // The implementation in this process (a passthrough library), not a
      // registered service; the registration keeps it alive once this
      // reference goes.
      sp<ILed> led = ILed::getService(kInstance, true /* getStub */);
      // Without an implementation there is nothing to register, so this path returns 1 before
      // registration is tried.
      if (led == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr,
                            "Could not get passthrough implementation for %s/%s.", ILed::descriptor,
                            kInstance);
        return 1;
      }
      status = led->registerAsService(kInstance);
    }
    if (status != ::android::OK) {
      __android_log_print(ANDROID_LOG_ERROR, nullptr, "Could not register service %s/%s (%d).",
                          ILed::descriptor, kInstance, status);
      // The raw status is returned, e.g. BAD_VALUE as -22; led_exit_status turns it into the exit
      // code.
      return status;
    }
    __android_log_print(ANDROID_LOG_INFO, nullptr, "Registration complete for %s/%s.",
                        ILed::descriptor, kInstance);
    ::android::hardware::joinRpcThreadpool();
    // joinRpcThreadpool returns only once the pool is stopped; UNKNOWN_ERROR is INT_MIN, as the
    // tests expect.
    return ::android::UNKNOWN_ERROR;
  } catch (...) {
    __android_log_print(ANDROID_LOG_ERROR, nullptr, "Led hidle service error");
    return 0;
  }
}

int led_exit_status(int status) {
  // Worked example: -22 has low byte 0xea (234), so it is kept as is; INT_MIN and -256 both have
  // low byte 0, so they become 255.
  if (status != 0 && (status & 0xff) == 0) return 255;
  return status;
}
