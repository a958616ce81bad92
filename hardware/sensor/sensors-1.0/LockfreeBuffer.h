// A ring of 104-byte sensors_event_t slots laid over a direct channel's shared
// memory. Readers in other processes follow it without a lock: the reserved0
// word of each slot carries a sequence counter, stored after the event's other
// bytes between two full barriers, so a reader that sees a new counter in a
// slot sees the whole event. One writer at a time (the polling thread).
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>
#include <stdint.h>

class LockfreeBuffer {
 public:
  static constexpr size_t kSlotSize = 104;
  static constexpr size_t kCounterOffset = 12;  // the reserved0 word

  // Zeroes all `size` bytes of the memory.
  LockfreeBuffer(void* memory, size_t size);
  // Zeroes the slots again.
  ~LockfreeBuffer();
  LockfreeBuffer(const LockfreeBuffer&) = delete;
  LockfreeBuffer& operator=(const LockfreeBuffer&) = delete;

  void write(const sensors_event_t* events, size_t count);
  size_t capacity() const { return mCapacity; }

 private:
  unsigned char* mSlots;
  size_t mCapacity;
  size_t mWriteIndex = 0;
  int32_t mCounter = 1;
};

static_assert(sizeof(sensors_event_t) == LockfreeBuffer::kSlotSize, "one slot per event");
static_assert(offsetof(sensors_event_t, reserved0) == LockfreeBuffer::kCounterOffset,
              "the counter lives in reserved0");
