// Client-side helpers for the direct channel tests: an ashmem region handed
// to the module, and a reader that follows the ring from another process.
#pragma once

#include <cutils/ashmem.h>
#include <cutils/native_handle.h>
#include <hardware/sensors.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "DirectReportReader.h"

// An ashmem region and a native handle giving away a duplicate of its
// descriptor, as a client hands memory to the module.
struct Region {
  explicit Region(size_t bytes, size_t declared = 0)
      : fd(ashmem_create_region("direct", bytes)), size(declared ? declared : bytes) {
    handle = native_handle_create(1, 0);
    handle->data[0] = dup(fd);
  }
  ~Region() {
    native_handle_delete(handle);
    close(fd);
  }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  sensors_direct_mem_t mem(int type = SENSOR_DIRECT_MEM_TYPE_ASHMEM) const {
    return {type, SENSOR_DIRECT_FMT_SENSORS_EVENT, size, handle};
  }
  int fd;
  size_t size;
  native_handle_t* handle;
};

// Exit codes of the reader process.
enum ReaderExit { kReaderOk = 0, kReaderNoMap = 10, kReaderTimeout = 11, kReaderBadEvent = 12,
                  kReaderLost = 13 };

// Forks a reader that maps `size` bytes of `fd` itself and follows the ring
// until `events` events were written (30 s at most), checking each with
// `whole`. The child starts no thread. Its exit code is a ReaderExit.
template <typename Check>
pid_t forkReader(int fd, size_t size, uint64_t events, Check whole) {
  const pid_t child = fork();
  if (child != 0) return child;
  void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) _exit(kReaderNoMap);
  DirectReportReader reader(view, size);
  sensors_event_t e;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (reader.received() + reader.lost() < events) {
    if (std::chrono::steady_clock::now() > deadline) _exit(kReaderTimeout);
    if (reader.next(&e) && !whole(e)) _exit(kReaderBadEvent);
  }
  _exit(reader.lost() == 0 ? kReaderOk : kReaderLost);
}

// The reader's exit code, or -1 when it did not exit normally.
inline int readerExit(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
