// The simulated display manager driver "/dev/zyr_disp_mgr" (DISP_MGR_PATH):
// answers the ten ioctls of <pq/ddp_drv.h> through the device seam, keeps the
// last record of each kind written to it and paces colour-correction frame
// events while they are enabled.
//
// DISP_IOCTL_CCORR_GET_IRQ blocks the calling thread: while events are off
// until they are switched on, while they are on until the next frame tick
// (ticks fall at multiples of the frame period on the steady clock). It then
// writes the frame number (never 0) and returns 0. Every call is thread-safe;
// client threads may issue ioctls while a worker waits for a frame.
//
// Destruction releases the waiting calls first (they fail with EINTR), waits
// until no call is inside the device and unregisters the path; a descriptor
// still open afterwards fails every ioctl with ENODEV.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "pq/ddp_drv.h"

namespace kv::sim {

class DisplayDevice;

struct DisplayOptions {
  std::chrono::microseconds framePeriod{16667};  // frame events at 60 Hz while enabled
  int32_t lcmIndex = 0;                            // answer of DISP_IOCTL_GET_LCMINDEX
};

class DisplayManager {
 public:
  // Observer of a successful call: its number, the caller's record (as the
  // device left it) and the record size.
  using Listener = std::function<void(unsigned long request, const void* record, size_t size)>;

  // What the device holds now: the last record written of each kind.
  struct State {
    bool haveColorIndex = false;
    DISPLAY_PQ_T colorIndex{};
    bool haveColorRegisters = false;
    DISPLAY_COLOR_REG_T colorRegisters{};
    bool haveCcorr = false;
    DISP_CCORR_COEF_T ccorr{};
    bool haveGamma = false;
    DISP_GAMMA_LUT_T gamma{};
    int32_t colorBypass = 0;  // 0 until set
    bool haveWindow = false;
    DISP_PQ_WIN_PARAM window{};
    bool haveOverdrive = false;
    DISP_OD_CMD overdrive{};
    bool eventsEnabled = false;   // last DISP_IOCTL_CCORR_EVENTCTL
    uint64_t framesDelivered = 0;  // DISP_IOCTL_CCORR_GET_IRQ calls answered
    uint32_t frameWaiters = 0;     // DISP_IOCTL_CCORR_GET_IRQ calls waiting now
  };

  // Registers the device at DISP_MGR_PATH through kv_dev_register. Null with a
  // message in *error when it cannot: a frame period that is not positive, or
  // another DisplayManager of this process serving the path already.
  static std::unique_ptr<DisplayManager> create(const DisplayOptions& options = {},
                                                std::string* error = nullptr);
  // Releases calls waiting for a frame, waits until no call is inside the
  // device and unregisters. Safe while a worker thread waits in GET_IRQ. It
  // must not run from the listener.
  ~DisplayManager();
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;

  State state() const;  // a consistent snapshot
  uint64_t count(unsigned long request) const;  // successful calls of that number so far
  uint64_t totalCalls() const;                  // successful calls of any number
  // Waits until count(request) >= n; false on timeout.
  bool waitForCount(unsigned long request, uint64_t n, std::chrono::milliseconds timeout) const;
  // The next `times` calls of `request` fail with errno `error` (positive) and
  // change nothing; GET_IRQ then fails at once without waiting. Replaces what
  // was pending for that number; times <= 0 or error 0 cancels it.
  void failNext(unsigned long request, int error, int times = 1);
  void setLcmIndex(int32_t index);
  // Ticks continue from now at the new period (at least 1 µs); frame numbers
  // keep rising.
  void setFramePeriod(std::chrono::microseconds period);
  // Called after every successful call, on the caller's thread, outside the
  // device lock (it may read the manager's state). Null removes it.
  void setListener(Listener listener);

 private:
  explicit DisplayManager(std::shared_ptr<DisplayDevice> device, uintptr_t token);
  std::shared_ptr<DisplayDevice> device_;
  uintptr_t token_;  // the seam's cookie: this device's entry in the process's device table
};

}  // namespace kv::sim
