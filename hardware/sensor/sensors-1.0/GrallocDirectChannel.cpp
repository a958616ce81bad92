/*
 * Wraps a client's gralloc buffer as a direct channel: the constructor clones the handle,
 * registers the clone with gralloc, locks it for CPU writes and lays the channel over the mapped
 * bytes, and the destructor undoes those steps in reverse. A failing step stores a negative error
 * in mError and returns, leaving the later steps undone, and the destructor checks mBase and
 * mRegistered to undo only what was done.
 */
#include "DirectChannel.h"
#include "GrallocHalWrapper.h"

#define LOG_TAG "DirectChannel"
#include <log/log.h>

GrallocDirectChannel::GrallocDirectChannel(const sensors_direct_mem_t* mem) {
  if (mem->handle == nullptr) {
    ALOGE("mem->handle == nullptr");
    mError = -22;
    return;
  }
  // The channel keeps its own clone, closed and freed in the destructor, rather than the client's
  // handle.
  mNativeHandle = native_handle_clone(mem->handle);
  if (mNativeHandle == nullptr) {
    ALOGE("clone mem->handle failed...");
    mError = -12;
    return;
  }
  GrallocHalWrapper& gralloc = GrallocHalWrapper::getInstance();
  int err = gralloc.registerBuffer(mNativeHandle);
  if (err != 0) {
    mError = err;
    ALOGE("registerBuffer failed");
    return;
  }
  mRegistered = true;
  void* base = nullptr;
  // The buffer is locked as a single row whose width is mem->size, at the origin.
  const int width = static_cast<int>(static_cast<uint32_t>(mem->size));
  err = gralloc.lock(mNativeHandle, GRALLOC_USAGE_SW_WRITE_OFTEN, 0, 0, width, 1, &base);
  if (err != 0) {
    mError = err;
    ALOGE("lock buffer failed");
    return;
  }
  if (base == nullptr) {
    ALOGE("lock buffer => nullptr");
    mError = -12;
    return;
  }
  layBuffer(base, mem->size);
}

GrallocDirectChannel::~GrallocDirectChannel() {
  if (mNativeHandle == nullptr) return;
  GrallocHalWrapper& gralloc = GrallocHalWrapper::getInstance();
  // The buffer is unlocked only when it was mapped, and the channel's view of it is dropped first
  // so nothing writes to it after the unlock.
  if (mBase) {
    mBuffer.reset();
    gralloc.unlock(mNativeHandle);
  }
  // Only a clone gralloc took is given back; one it never took (its
  // registration failed) is still this channel's to close and free.
  if (mRegistered) gralloc.unregisterBuffer(mNativeHandle);
  if (!mRegistered || !gralloc.isReleaseImplyDelete()) {
    native_handle_close(mNativeHandle);
    native_handle_delete(mNativeHandle);
  }
}

bool GrallocDirectChannel::memoryMatches(const sensors_direct_mem_t* mem) const {
  if (mem == nullptr || mem->type != SENSOR_DIRECT_MEM_TYPE_GRALLOC || mem->handle == nullptr ||
      mNativeHandle == nullptr)
    return false;
  GrallocHalWrapper& gralloc = GrallocHalWrapper::getInstance();
  // Two handles can match only through gralloc1's backing store; under gralloc0 no memory is ever
  // found equal.
  return gralloc.getVersion() == 1 && gralloc.isSameMemory(mem->handle, mNativeHandle);
}
