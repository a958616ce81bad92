#include "LockfreeBuffer.h"

#include <string.h>

#include <atomic>

// TSan does not model fences and GCC says so; the other side of these fences
// is a reader in another process, which TSan does not see either.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif

LockfreeBuffer::LockfreeBuffer(void* memory, size_t size)
    : mSlots(static_cast<unsigned char*>(memory)), mCapacity(size / kSlotSize) {
  memset(memory, 0, size);
}

LockfreeBuffer::~LockfreeBuffer() { memset(mSlots, 0, mCapacity * kSlotSize); }

void LockfreeBuffer::write(const sensors_event_t* events, size_t count) {
  if (mCapacity == 0) return;
  for (size_t i = 0; i < count; ++i) {
    unsigned char* slot = mSlots + mWriteIndex * kSlotSize;
    const unsigned char* event = reinterpret_cast<const unsigned char*>(&events[i]);
    // The event's bytes, all but the counter word: type, version and sensor,
    // then timestamp, data, flags and the reserved words.
    memcpy(slot + 8, event + 8, 4);
    memcpy(slot, event, 8);
    memcpy(slot + 16, event + 16, kSlotSize - 16);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    __atomic_store_n(reinterpret_cast<int32_t*>(slot + kCounterOffset), mCounter,
                     __ATOMIC_RELAXED);
    mCounter = static_cast<int32_t>(static_cast<uint32_t>(mCounter) + 1u);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (++mWriteIndex == mCapacity) mWriteIndex = 0;
  }
}
