// A reader of direct-report memory, as a client in another process follows
// it: a ring of 104-byte sensors_event_t slots whose reserved0 word carries
// a sequence counter that grows by one per event written. The reader waits
// for the next counter in the next slot, copies the event, and checks the
// counter again; a copy is taken as whole when the counter is unchanged and
// the writer has not come round to this slot meanwhile (the slot before it
// still holds this lap's event).
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>
#include <stdint.h>

class DirectReportReader {
 public:
  // `memory` is the client's own mapping of the region, `size` its bytes.
  DirectReportReader(const void* memory, size_t size);

  size_t capacity() const { return mCapacity; }
  // The next event when one was written since the last; false when none is.
  // A reader that fell a whole ring behind skips to the oldest slot it can
  // still read and counts the events it lost.
  bool next(sensors_event_t* out);

  uint32_t expectedCounter() const { return mExpected; }
  uint64_t received() const { return mReceived; }
  uint64_t lost() const { return mLost; }      // events overwritten before they were read
  uint64_t retried() const { return mRetried; }  // copies that raced the writer and were read again

 private:
  int32_t counterAt(size_t slot) const;

  const unsigned char* mSlots;
  size_t mCapacity;
  size_t mSlot = 0;
  uint32_t mExpected = 1;
  uint64_t mReceived = 0;
  uint64_t mLost = 0;
  uint64_t mRetried = 0;
};
