// createMmapBuffer and registerSharedFileDescriptor: driver shared memory
// handed to the client as a one-descriptor handle named "capi_buffer". The
// daemon's own descriptor and handle are released once the callback returns
// (the transport has given the client its own copy).
#include <cutils/native_handle.h>
#include <kv/devsim.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "ClientApiDevice.h"

namespace vendor {
namespace quorvantis {
namespace hardware {
namespace capi {
namespace V2_0 {
namespace implementation {

using ::android::hardware::Return;
using ::android::hardware::Void;

namespace {

constexpr const char* kBufferName = "capi_buffer";

// A native handle owning one shared-memory descriptor of the daemon.
struct OwnedHandle {
  native_handle_t* handle = nullptr;
  ~OwnedHandle() {
    if (handle != nullptr) {
      native_handle_close(handle);
      native_handle_delete(handle);
    }
  }
  // Takes shmFd (closing it when no handle can be made); false on failure.
  bool wrap(int shmFd) {
    handle = native_handle_create(1, 0);
    if (handle == nullptr) {
      close(shmFd);
      return false;
    }
    handle->data[0] = shmFd;
    return true;
  }
};

// Whether fd is a shared-memory file of this process (a memfd, as ashmem
// regions and the allocator's memory are): its /proc link names "/memfd:".
bool isSharedMemoryFile(int fd) {
  if (fd < 0) return false;
  char link[64];
  snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t n = readlink(link, target, sizeof(target) - 1);
  if (n < 0) return false;
  target[n] = '\0';
  return strncmp(target, "/memfd:", 7) == 0;
}

}  // namespace

Return<void> ClientApiDevice::createMmapBuffer(int32_t fd, uint64_t size,
                                               createMmapBuffer_cb _hidl_cb) {
  MmapBufferInfo info{};
  info.size = 0;
  int id = 0;
  int shmFd = -1;
  if (!mContexts.withContext(fd, [&] {
        shmFd = mProxy->qorx_shm_alloc(fd, static_cast<unsigned long>(size), &id);
      })) {
    logUnknownContext(fd);
  }
  OwnedHandle owned;
  ErrorCode error = ErrorCode::FAILURE;
  if (shmFd >= 1 && owned.wrap(shmFd)) {
    info.handle = owned.handle;
    info.size = size;
    info.name = kBufferName;
    error = ErrorCode::SUCCESS;
  } else {
    id = 0;
  }
  _hidl_cb(error, id, info);
  return Void();
}

Return<void> ClientApiDevice::registerSharedFileDescriptor(int32_t fd, int32_t shareFd,
                                                           registerSharedFileDescriptor_cb _hidl_cb) {
  MmapBufferInfo info{};
  info.size = 0;
  int shmFd = -1;
  tee_ioctl_shm_register_fd_data data{};
  data.fd = shareFd;
  if (!mContexts.contains(shareFd) && isSharedMemoryFile(shareFd)) {
    if (!mContexts.withContext(fd, [&] { shmFd = mProxy->qorx_shm_register_fd(fd, &data); })) {
      logUnknownContext(fd);
    }
  }
  OwnedHandle owned;
  ErrorCode error = ErrorCode::FAILURE;
  if (shmFd >= 1 && owned.wrap(shmFd)) {
    info.handle = owned.handle;
    info.size = data.size;
    info.name = kBufferName;
    error = ErrorCode::SUCCESS;
  }
  _hidl_cb(error, info);
  return Void();
}

}  // namespace implementation
}  // namespace V2_0
}  // namespace capi
}  // namespace hardware
}  // namespace quorvantis
}  // namespace vendor
