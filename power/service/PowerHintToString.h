#pragma once

#include <android/hardware/power/1.0/types.h>

#include <string>

namespace vendor::korvalen::hardware::power::V2_0::implementation {

// The trace-section name of a hint: "LAUNCH start", "INTERACTION 100 ms", …,
// cut to 49 characters.
std::string PowerHintToString(::android::hardware::power::V1_0::PowerHint hint, int32_t data);

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
