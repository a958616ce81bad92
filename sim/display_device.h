// The display manager device behind the seam: its state, the handling of each
// ioctl number, frame pacing and the end of service. Shared by the
// DisplayManager and every descriptor open on it, so a descriptor that
// outlives the manager still meets a live object (which refuses its calls).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "frame_clock.h"
#include "sim/display_manager.h"

namespace kv::sim {

class DisplayDevice {
 public:
  using State = DisplayManager::State;
  static constexpr size_t kRequestCount = 10;

  explicit DisplayDevice(const DisplayOptions& options);

  // The ioctl numbers the device knows, for the seam's request check.
  static const unsigned long* requestNumbers();

  // One call whose number the seam checked: 0 or a negative errno.
  int ioctl(unsigned long request, void* arg);
  // Releases calls waiting for a frame (EINTR), refuses every later call
  // (ENODEV) and returns once no call is inside the device. Idempotent.
  void shutdown();

  State state() const;
  uint64_t count(unsigned long request) const;
  uint64_t totalCalls() const;
  bool waitForCount(unsigned long request, uint64_t n, std::chrono::milliseconds timeout) const;
  void failNext(unsigned long request, int error, int times);
  void setLcmIndex(int32_t index);
  void setFramePeriod(std::chrono::microseconds period);
  void setListener(DisplayManager::Listener listener);

 private:
  using Lock = std::unique_lock<std::mutex>;
  using Handler = int (DisplayDevice::*)(Lock& lock, void* arg);
  struct Request {
    unsigned long number;
    Handler handle;
  };
  struct PendingFailure {
    int error = 0;
    int remaining = 0;
  };
  static const Request kRequests[kRequestCount];
  static int indexOf(unsigned long request);  // -1 when unknown

  // Keeps a written record as the last of its kind; a write/read record is
  // left as the caller wrote it.
  template <auto Have, auto Field>
  int keep(Lock& lock, void* arg);
  int setColorBypass(Lock& lock, void* arg);
  int getLcmIndex(Lock& lock, void* arg);
  int eventControl(Lock& lock, void* arg);
  int getIrq(Lock& lock, void* arg);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // a call succeeded
  std::condition_variable frame_;            // events switched, period changed, or stopping
  std::condition_variable idle_;             // the last call left a stopping device
  State state_;
  int32_t lcmIndex_;
  FrameClock clock_;
  uint64_t clockGeneration_ = 0;  // advances when the tick grid changes
  std::array<uint64_t, kRequestCount> counts_{};
  uint64_t total_ = 0;
  std::array<PendingFailure, kRequestCount> failures_{};
  std::shared_ptr<const DisplayManager::Listener> listener_;
  unsigned inside_ = 0;  // calls between entry and return, listener included
  bool stopping_ = false;
};

}  // namespace kv::sim
