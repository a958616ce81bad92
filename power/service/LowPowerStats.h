// The low-power statistics: every state reports the last screen-off time in
// milliseconds as its residency and the screen-off count as its transitions.
#pragma once

#include <android/hardware/power/1.1/types.h>

#include "PowerState.h"

namespace vendor::korvalen::hardware::power::V2_0::implementation {

::android::hardware::hidl_vec<::android::hardware::power::V1_0::PowerStatePlatformSleepState>
platformSleepStates(const SuspendRecord& suspend);
::android::hardware::hidl_vec<::android::hardware::power::V1_1::PowerStateSubsystem>
subsystemSleepStates(const SuspendRecord& suspend);

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
