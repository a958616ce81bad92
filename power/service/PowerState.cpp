#include "PowerState.h"

#include <atomic>
#include <mutex>

namespace vendor::korvalen::hardware::power::V2_0::implementation {

namespace {

// Written by whichever binder thread turns the screen off; the time and the
// count change together under the lock so the statistics never mix two.
std::mutex gSuspendLock;
timespec suspend_t{};
int32_t mSuspendCount = 0;
std::atomic<bool> mVerboseLog{false};

}  // namespace

int32_t noteSuspend(timespec* when) {
  std::lock_guard<std::mutex> hold(gSuspendLock);
  ++mSuspendCount;
  clock_gettime(CLOCK_BOOTTIME, &suspend_t);
  *when = suspend_t;
  return mSuspendCount;
}

SuspendRecord suspendRecord() {
  std::lock_guard<std::mutex> hold(gSuspendLock);
  return {suspend_t.tv_sec, mSuspendCount};
}

bool verboseLog() { return mVerboseLog.load(std::memory_order_relaxed); }
void setVerboseLog(bool on) { mVerboseLog.store(on, std::memory_order_relaxed); }

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
