/*
 * Wraps a client's ashmem region as a direct channel. The constructor checks the descriptor and
 * its size, maps the region writable and lays the ring over it. The destructor drops the ring
 * before unmapping, then closes the descriptor. memoryMatches compares regions by file identity.
 */
#include <cutils/ashmem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DirectChannel.h"

#define LOG_TAG "DirectChannel"
#include <log/log.h>

namespace {

// The region a memory descriptor hands over; -1 when it names none.
int regionFd(const sensors_direct_mem_t* mem) {
  if (mem == nullptr || mem->handle == nullptr || mem->handle->numFds < 1) return -1;
  return mem->handle->data[0];
}

}  // namespace

AshmemDirectChannel::AshmemDirectChannel(const sensors_direct_mem_t* mem) {
  mFd = regionFd(mem);
  if (mFd < 0) {
    // A handle without a descriptor has nothing to map (and nothing to take over).
    ALOGE("ashmem handle without a descriptor");
    mError = -22;
    return;
  }
  // The region must be exactly the declared size; a larger or smaller region is refused.
  if (!ashmem_valid(mFd) || ashmem_get_size_region(mFd) < 0 ||
      static_cast<size_t>(ashmem_get_size_region(mFd)) != mem->size) {
    mError = -22;
    return;
  }
  void* base = mmap(nullptr, mem->size, PROT_WRITE, MAP_SHARED, mFd, 0);
  if (base == MAP_FAILED) {
    mError = -12;
    return;
  }
  layBuffer(base, mem->size);
}

AshmemDirectChannel::~AshmemDirectChannel() {
  if (mBase) {
    // The ring is released first, so it never points into unmapped memory.
    mBuffer.reset();
    munmap(mBase, mSize);
  }
  if (mFd >= 0) close(mFd);
}

bool AshmemDirectChannel::memoryMatches(const sensors_direct_mem_t* mem) const {
  if (mem == nullptr || mem->type != SENSOR_DIRECT_MEM_TYPE_ASHMEM || mFd < 0) return false;
  const int fd = regionFd(mem);
  struct stat mine, theirs;
  if (fd < 0 || fstat(mFd, &mine) != 0 || fstat(fd, &theirs) != 0) return false;
  // The same device and inode mean the same region, even when reached through different
  // descriptors.
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}
