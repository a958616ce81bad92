// The power HAL: the Android power interfaces 1.0 to 1.2 and the vendor IPower
// 2.0. It wraps the board's legacy power module for init and setFeature and
// forwards hints and scenario commands to the power daemon.
#pragma once

#include <hardware/power.h>
#include <vendor/korvalen/hardware/power/2.0/IPower.h>

namespace vendor {
namespace korvalen {
namespace hardware {
namespace power {
namespace V2_0 {
namespace implementation {

using ::android::hardware::hidl_string;
using ::android::hardware::Return;
using ::android::hardware::power::V1_0::Feature;
using ::android::hardware::power::V1_0::PowerHint;

class Power : public IPower {
 public:
  // Calls the module's init; the module belongs to the legacy module library.
  explicit Power(power_module* module);

  // android.hardware.power@1.0
  Return<void> setInteractive(bool interactive) override;
  Return<void> powerHint(PowerHint hint, int32_t data) override;
  Return<void> setFeature(Feature feature, bool activate) override;
  Return<void> getPlatformLowPowerStats(getPlatformLowPowerStats_cb cb) override;
  // android.hardware.power@1.1
  Return<void> getSubsystemLowPowerStats(getSubsystemLowPowerStats_cb cb) override;
  Return<void> powerHintAsync(PowerHint hint, int32_t data) override;
  // android.hardware.power@1.2
  Return<void> powerHintAsync_1_2(::android::hardware::power::V1_2::PowerHint hint,
                                  int32_t data) override;
  // vendor.korvalen.hardware.power@2.0
  Return<void> zyrPowerHint(ZyrPowerHint hint, int32_t data) override;
  Return<void> zyrCusPowerHint(int32_t hint, int32_t data) override;
  Return<void> notifyAppState(const hidl_string& packName, const hidl_string& actName, int32_t pid,
                              ZyrActState state) override;
  Return<int32_t> querySysInfo(ZyrQueryCmd cmd, int32_t param) override;
  Return<int32_t> scnReg() override;
  Return<void> scnConfig(int32_t handle, ZyrPowerCmd cmd, int32_t param1, int32_t param2,
                         int32_t param3, int32_t param4) override;
  Return<void> scnUnreg(int32_t handle) override;
  Return<void> scnEnable(int32_t handle, int32_t timeout) override;
  Return<void> scnDisable(int32_t handle) override;
  Return<void> scnUltraCfg(int32_t handle, int32_t cmd, int32_t param1, int32_t param2,
                           int32_t param3, int32_t param4) override;

 private:
  // powerHint and powerHintAsync: the trace section and the launch request.
  void hint(const char* method, PowerHint hint, int32_t data);

  power_module* mModule;
};

// Logs "power_daemon"; the daemon itself runs outside this library.
int power_daemon();

}  // namespace implementation
}  // namespace V2_0
}  // namespace power
}  // namespace hardware
}  // namespace korvalen
}  // namespace vendor

extern "C" __attribute__((visibility("default")))
vendor::korvalen::hardware::power::V2_0::IPower* HIDL_FETCH_IPower(const char* name);
