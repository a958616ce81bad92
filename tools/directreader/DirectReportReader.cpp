#include "DirectReportReader.h"

#include <string.h>

#include <atomic>

// TSan does not model fences and GCC says so; the other side of these fences
// is a reader in another process, which TSan does not see either.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif

namespace {

constexpr size_t kSlotSize = sizeof(sensors_event_t);
constexpr size_t kCounterOffset = offsetof(sensors_event_t, reserved0);

}  // namespace

DirectReportReader::DirectReportReader(const void* memory, size_t size)
    : mSlots(static_cast<const unsigned char*>(memory)), mCapacity(size / kSlotSize) {}

int32_t DirectReportReader::counterAt(size_t slot) const {
  return __atomic_load_n(reinterpret_cast<const int32_t*>(mSlots + slot * kSlotSize + kCounterOffset),
                         __ATOMIC_ACQUIRE);
}

bool DirectReportReader::next(sensors_event_t* out) {
  if (mCapacity == 0) return false;
  for (;;) {
    const uint32_t seen = static_cast<uint32_t>(counterAt(mSlot));
    if (seen != mExpected) {
      // Not written yet (an older counter), or overwritten already: the
      // writer went a whole ring further. The slot then holds a counter
      // ahead of ours by a multiple of the ring; resume there.
      const int32_t ahead = static_cast<int32_t>(seen - mExpected);
      if (ahead <= 0) return false;
      mLost += static_cast<uint32_t>(ahead);
      mExpected = seen;
      continue;
    }
    memcpy(out, mSlots + mSlot * kSlotSize, kSlotSize);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (static_cast<uint32_t>(counterAt(mSlot)) != mExpected) {
      ++mRetried;  // the writer came round while we copied
      continue;
    }
    // The writer stores a slot's counter after its bytes, so a reader a whole
    // ring behind can find the old counter around a half-written event. The
    // slot before this one tells: once it holds the next lap's event, the
    // writer is in this slot or about to be, and the copy cannot be trusted.
    // The reader waits for the slot's new counter, then counts the lap lost.
    if (mCapacity > 1) {
      const size_t previous = mSlot == 0 ? mCapacity - 1 : mSlot - 1;
      const int32_t lap = static_cast<int32_t>(static_cast<uint32_t>(counterAt(previous)) -
                                               (mExpected - 1));
      if (lap >= static_cast<int32_t>(mCapacity)) return false;
    }
    ++mExpected;
    ++mReceived;
    if (++mSlot == mCapacity) mSlot = 0;
    return true;
  }
}
