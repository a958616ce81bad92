// Client-side helpers for the direct channel tests: an ashmem region handed
// to the module, and a reader that follows the ring from another process.
#pragma once

#include <cutils/ashmem.h>
#include <cutils/native_handle.h>
#include <hardware/sensors.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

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

// How long a reader follows the ring, and a writer waits for it.
constexpr std::chrono::seconds kReaderPatience{30};

// What a reader process tells the test's writer: that it has mapped the
// region, and how many events it has taken (read, or counted lost). The
// writer waits for room before each event, so a reader that is not scheduled
// for a while is never lapped: the ring's loss rules are tested elsewhere,
// these tests want every event. Lives in a shared mapping made before the fork.
class ReaderProgress {
 public:
  ReaderProgress()
      : mShared(static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (mShared == MAP_FAILED) mShared = nullptr;
    else new (mShared) Shared();
  }
  ~ReaderProgress() {
    if (mShared) munmap(mShared, sizeof(Shared));
  }
  ReaderProgress(const ReaderProgress&) = delete;
  ReaderProgress& operator=(const ReaderProgress&) = delete;
  bool valid() const { return mShared != nullptr; }

  // The reader's side.
  void mapped() { mShared->mapped.store(1, std::memory_order_release); }
  void taken(uint64_t events) {
    mShared->taken.store(static_cast<uint32_t>(events), std::memory_order_release);
  }

  // The writer's side, before it writes event `written` + 1: waits until
  // `reader` has mapped the region and fewer than `room` events are untaken.
  // False when the reader exited or did not get there within kReaderPatience.
  bool waitForRoom(pid_t reader, uint64_t written, uint64_t room) const {
    const auto deadline = std::chrono::steady_clock::now() + kReaderPatience;
    while (!mShared->mapped.load(std::memory_order_acquire) ||
           written - mShared->taken.load(std::memory_order_acquire) >= room) {
      if (exited(reader) || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

 private:
  struct Shared {
    std::atomic<uint32_t> mapped{0};
    std::atomic<uint32_t> taken{0};
  };
  static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared between processes");

  // Whether the child has exited, leaving it to be reaped by readerExit.
  static bool exited(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  }

  Shared* mShared;
};

// Forks a reader that maps `size` bytes of `fd` itself and follows the ring
// until `events` events were written (kReaderPatience at most), checking each
// with `whole`, and tells `progress`, when given, how far it got. The child
// starts no thread. Its exit code is a ReaderExit.
template <typename Check>
pid_t forkReader(int fd, size_t size, uint64_t events, Check whole,
                 ReaderProgress* progress = nullptr) {
  const pid_t child = fork();
  if (child != 0) return child;
  void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) _exit(kReaderNoMap);
  if (progress) progress->mapped();
  DirectReportReader reader(view, size);
  sensors_event_t e;
  const auto deadline = std::chrono::steady_clock::now() + kReaderPatience;
  while (reader.received() + reader.lost() < events) {
    if (std::chrono::steady_clock::now() > deadline) _exit(kReaderTimeout);
    if (reader.next(&e) && !whole(e)) _exit(kReaderBadEvent);
    if (progress) progress->taken(reader.received() + reader.lost());
  }
  _exit(reader.lost() == 0 ? kReaderOk : kReaderLost);
}

// The reader's exit code, or -1 when it did not exit normally.
inline int readerExit(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
