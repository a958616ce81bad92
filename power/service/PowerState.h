// Process-wide state of the power library: the screen-off time and count
// behind the low-power statistics, and the switch of the verbose log lines.
#pragma once

#include <stdint.h>
#include <time.h>

namespace vendor::korvalen::hardware::power::V2_0::implementation {

// Records a transition to non-interactive now (CLOCK_BOOTTIME); returns the
// new count and the time.
int32_t noteSuspend(timespec* when);
struct SuspendRecord {
  int64_t seconds;  // of the last transition, 0 until one
  int32_t count;    // transitions since the library was loaded
};
SuspendRecord suspendRecord();

bool verboseLog();
void setVerboseLog(bool on);

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
