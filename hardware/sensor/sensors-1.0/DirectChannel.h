// A direct report channel: shared memory a client gave the module, with a
// LockfreeBuffer over it that the polling thread writes events into. Two
// kinds: an ashmem region (mapped) and a gralloc buffer (locked through the
// gralloc HAL).
#pragma once

#include <cutils/native_handle.h>
#include <hardware/sensors.h>
#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "LockfreeBuffer.h"

class DirectChannelBase {
 public:
  DirectChannelBase() = default;
  virtual ~DirectChannelBase() = default;
  DirectChannelBase(const DirectChannelBase&) = delete;
  DirectChannelBase& operator=(const DirectChannelBase&) = delete;

  // Whether `mem` is the memory of this channel.
  virtual bool memoryMatches(const sensors_direct_mem_t* mem) const = 0;

  bool isValid() const { return mBuffer != nullptr; }
  int getError() const { return mError; }
  void write(const sensors_event_t* event) {
    if (mBuffer) mBuffer->write(event, 1);
  }
  size_t capacity() const { return mBuffer ? mBuffer->capacity() : 0; }

 protected:
  // Lays the ring over the mapped or locked memory; the channel is valid.
  void layBuffer(void* base, size_t size) {
    mBase = base;
    mSize = size;
    mBuffer.reset(new LockfreeBuffer(base, size));
    mError = 0;
  }

  int mError = -19;
  void* mBase = nullptr;  // the memory, once mapped or locked
  size_t mSize = 0;
  std::unique_ptr<LockfreeBuffer> mBuffer;
};

class AshmemDirectChannel : public DirectChannelBase {
 public:
  // Takes over the handle's first descriptor (closed with the channel).
  explicit AshmemDirectChannel(const sensors_direct_mem_t* mem);
  ~AshmemDirectChannel() override;

  // The same region: the descriptors name one file (a second channel over
  // the same memory would interleave its events with this one's).
  bool memoryMatches(const sensors_direct_mem_t* mem) const override;

 private:
  int mFd = -1;
};

class GrallocDirectChannel : public DirectChannelBase {
 public:
  explicit GrallocDirectChannel(const sensors_direct_mem_t* mem);
  ~GrallocDirectChannel() override;

  bool memoryMatches(const sensors_direct_mem_t* mem) const override;

 private:
  native_handle_t* mNativeHandle = nullptr;  // the clone registered with gralloc
  bool mRegistered = false;
};
