/*
 * Builds the trace-section name of a PowerHint. Hints in the table add a word chosen by whether
 * data is non-zero, hint 2 adds data as milliseconds, hints 3 and 4 get fixed names, and any other
 * value is UNKNOWN.
 */
#include "PowerHintToString.h"

#include <stdio.h>

namespace vendor::korvalen::hardware::power::V2_0::implementation {

namespace {

// Hints named with the word that follows for data non-zero / zero.
struct Switched {
  uint32_t hint;
  const char* name;
  const char* on;
  const char* off;
};
constexpr Switched kSwitched[] = {
    {1, "VSYNC", "requested", "not requested"},
    {5, "LOW_POWER", "activated", "deactivated"},
    {6, "SUSTAINED_PERFORMANCE", "activated", "deactivated"},
    {7, "VR_MODE", "activated", "deactivated"},
    {8, "LAUNCH", "start", "end"},
};

}  // namespace

std::string PowerHintToString(::android::hardware::power::V1_0::PowerHint hint, int32_t data) {
  // snprintf truncates into these 50 bytes, so a longer name is cut to 49 characters.
  char text[50];
  const uint32_t value = static_cast<uint32_t>(hint);
  const char* name = "UNKNOWN";
  for (const Switched& s : kSwitched) {
    if (s.hint == value) {
      // For example VSYNC with data 0 gives "VSYNC not requested".
      snprintf(text, sizeof text, "%s %s", s.name, data != 0 ? s.on : s.off);
      return text;
    }
  }
  if (value == 2) {
    snprintf(text, sizeof text, "%s %d ms", "INTERACTION", data);
    return text;
  }
  if (value == 3) name = "VIDEO_ENCODE";
  if (value == 4) name = "VIDEO_DECODE";
  snprintf(text, sizeof text, "%s", name);
  return text;
}

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
