// The display manager device: one handler per ioctl number, frame pacing for
// the colour-correction event wait.
#include "display_device.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/ioctl.h>

#include <type_traits>
#include <utility>

namespace kv::sim {

namespace {

using State = DisplayManager::State;

// The shortest period the frame clock runs at.
constexpr std::chrono::microseconds kMinFramePeriod{1};

// A zero or negative period is raised to the minimum, so the frame clock never gets a period below
// 1µs.
std::chrono::microseconds validPeriod(std::chrono::microseconds period) {
  return period < kMinFramePeriod ? kMinFramePeriod : period;
}

// The frame number as the int the event wait returns: 1..INT32_MAX, wrapping
// to 1.
int32_t frameWord(uint64_t frame) {
  // Frame 1 gives 1, frame INT32_MAX gives INT32_MAX, and frame INT32_MAX + 1 wraps back to 1.
  return static_cast<int32_t>(1 + (frame - 1) % static_cast<uint64_t>(INT32_MAX));
}

}  // namespace

// A request's position in this table is its index into `counts_` and `failures_`, so the order and
// `kRequestCount` must agree with these entries.
const DisplayDevice::Request DisplayDevice::kRequests[kRequestCount] = {
    {DISP_IOCTL_SET_GAMMA_TABLE, &DisplayDevice::keep<&State::haveGamma, &State::gamma>},
    {DISP_IOCTL_SET_CCORR_COEF, &DisplayDevice::keep<&State::haveCcorr, &State::ccorr>},
    {DISP_IOCTL_GET_LCMINDEX, &DisplayDevice::getLcmIndex},
    {DISP_IOCTL_SET_COLOR_INDEX, &DisplayDevice::keep<&State::haveColorIndex, &State::colorIndex>},
    {DISP_IOCTL_SET_COLOR_BYPASS, &DisplayDevice::setColorBypass},
    {DISP_IOCTL_SET_SPLIT_WINDOW, &DisplayDevice::keep<&State::haveWindow, &State::window>},
    {DISP_IOCTL_SET_COLOR_REG,
     &DisplayDevice::keep<&State::haveColorRegisters, &State::colorRegisters>},
    {DISP_IOCTL_OVERDRIVE_CONTROL, &DisplayDevice::keep<&State::haveOverdrive, &State::overdrive>},
    {DISP_IOCTL_CCORR_EVENTCTL, &DisplayDevice::eventControl},
    {DISP_IOCTL_CCORR_GET_IRQ, &DisplayDevice::getIrq},
};

DisplayDevice::DisplayDevice(const DisplayOptions& options)
    : lcmIndex_(options.lcmIndex),
      clock_(FrameClock::Clock::now(), validPeriod(options.framePeriod)) {}

const unsigned long* DisplayDevice::requestNumbers() {
  // The list is built once, on first use, from the table, so the seam's list and the dispatch
  // share one order.
  static const auto numbers = [] {
    std::array<unsigned long, kRequestCount> n{};
    for (size_t i = 0; i < kRequestCount; ++i) n[i] = kRequests[i].number;
    return n;
  }();
  return numbers.data();
}

int DisplayDevice::indexOf(unsigned long request) {
  for (size_t i = 0; i < kRequestCount; ++i) {
    if (kRequests[i].number == request) return static_cast<int>(i);
  }
  return -1;
}

int DisplayDevice::ioctl(unsigned long request, void* arg) {
  const int found = indexOf(request);
  // Both of these checks come before the lock, so neither consumes an injected failure or counts
  // as a call.
  if (found < 0) return -ENOTTY;
  if (!arg) return -EFAULT;
  const size_t index = static_cast<size_t>(found);
  const Handler handle = kRequests[index].handle;
  Lock lock(mutex_);
  if (stopping_) return -ENODEV;
  PendingFailure& failure = failures_[index];
  // An injected failure returns before the handler runs. It is not counted, it is not reported to
  // the listener, and it never raises `inside_`.
  if (failure.remaining > 0) {
    --failure.remaining;
    return -failure.error;
  }
  ++inside_;
  // Leaves the device even when the listener throws, so shutdown never waits
  // for a call that is gone.
  struct Leave {
    DisplayDevice* device;
    Lock& lock;
    // The listener runs with the lock released, so the lock is taken again before `inside_` is
    // touched.
    ~Leave() {
      if (!lock.owns_lock()) lock.lock();
      if (--device->inside_ == 0 && device->stopping_) device->idle_.notify_all();
    }
  } leave{this, lock};

  // The handler gets the lock so `getIrq` can wait on it; other calls may run while it waits.
  int result = (this->*handle)(lock, arg);
  // A failing handler, such as `getIrq` returning -EINTR, is neither counted nor reported.
  if (result != 0) return result;
  ++counts_[index];
  ++total_;
  changed_.notify_all();
  // Copying the pointer under the lock keeps the listener alive even if `setListener` replaces it
  // meanwhile. Running it unlocked lets it call back into the device without deadlocking on the
  // non-recursive mutex.
  std::shared_ptr<const DisplayManager::Listener> listener = listener_;
  lock.unlock();
  if (listener && *listener) (*listener)(request, arg, _IOC_SIZE(request));
  return 0;
}

template <auto Have, auto Field>
int DisplayDevice::keep(Lock&, void* arg) {
  auto& record = state_.*Field;
  static_assert(std::is_trivially_copyable_v<std::remove_reference_t<decltype(record)>>);
  // The caller's record is copied raw; the static_assert keeps memcpy valid for the field's type.
  memcpy(&record, arg, sizeof record);
  state_.*Have = true;
  return 0;
}

int DisplayDevice::setColorBypass(Lock&, void* arg) {
  memcpy(&state_.colorBypass, arg, sizeof state_.colorBypass);
  return 0;
}

int DisplayDevice::getLcmIndex(Lock&, void* arg) {
  memcpy(arg, &lcmIndex_, sizeof lcmIndex_);
  return 0;
}

int DisplayDevice::eventControl(Lock&, void* arg) {
  int32_t enable;
  memcpy(&enable, arg, sizeof enable);
  state_.eventsEnabled = enable != 0;
  // Wakes `getIrq` waiters so they re-check whether events are on.
  frame_.notify_all();
  return 0;
}

// Waits for the next tick while events are on; while they are off (or are
// switched off during the wait) for them to come on again, then for the next
// tick after that.
int DisplayDevice::getIrq(Lock& lock, void* arg) {
  // Counted while inside, under the device lock: a worker back in its wait
  // with events off has written everything of its last frame.
  struct Waiting {
    uint32_t& count;
    // The destructor runs on every return, including -EINTR, while the lock is held.
    explicit Waiting(uint32_t& c) : count(c) { ++count; }
    ~Waiting() { --count; }
  } waiting(state_.frameWaiters);
  bool haveTarget = false;
  FrameClock::Tick target{};
  uint64_t generation = 0;
  for (;;) {
    if (stopping_) return -EINTR;
    if (!state_.eventsEnabled) {
      // Dropping the target makes the next tick be computed from the time events come back on, not
      // from a stale tick.
      haveTarget = false;
      frame_.wait(lock);
      continue;
    }
    auto now = FrameClock::Clock::now();
    // A changed `clockGeneration_` means the period changed, so the tick is taken again from the
    // new grid.
    if (!haveTarget || generation != clockGeneration_) {
      target = clock_.next(now);
      generation = clockGeneration_;
      haveTarget = true;
    }
    if (now >= target.at) break;
    // After any wakeup, spurious or notified, the loop re-checks stopping, events and the time.
    frame_.wait_until(lock, target.at);
  }
  // The frame reported is the target's, even when the wait ended late.
  int32_t frame = frameWord(target.frame);
  memcpy(arg, &frame, sizeof frame);
  ++state_.framesDelivered;
  return 0;
}

void DisplayDevice::shutdown() {
  Lock lock(mutex_);
  stopping_ = true;
  frame_.notify_all();
  // Waiters in `getIrq` see `stopping_` and leave with -EINTR, so this wait ends once every call
  // has left.
  idle_.wait(lock, [this] { return inside_ == 0; });
}

DisplayManager::State DisplayDevice::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

uint64_t DisplayDevice::count(unsigned long request) const {
  int index = indexOf(request);
  std::lock_guard<std::mutex> lock(mutex_);
  return index < 0 ? 0 : counts_[index];
}

uint64_t DisplayDevice::totalCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

bool DisplayDevice::waitForCount(unsigned long request, uint64_t n,
                                 std::chrono::milliseconds timeout) const {
  int index = indexOf(request);
  Lock lock(mutex_);
  // An unknown request never counts, so only n == 0 succeeds, at once.
  if (index < 0) return n == 0;
  return changed_.wait_for(lock, timeout, [&] { return counts_[index] >= n; });
}

void DisplayDevice::failNext(unsigned long request, int error, int times) {
  int index = indexOf(request);
  if (index < 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  int code = error < 0 ? -error : error;
  // The sign of `error` is ignored: -EBUSY or EBUSY with times 2 makes the next two calls return
  // -EBUSY. A zero code or times <= 0 clears the failure, and a new setting replaces any pending
  // one.
  failures_[index] = code == 0 || times <= 0 ? PendingFailure{} : PendingFailure{code, times};
}

void DisplayDevice::setLcmIndex(int32_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  lcmIndex_ = index;
}

void DisplayDevice::setFramePeriod(std::chrono::microseconds period) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_.setPeriod(FrameClock::Clock::now(), validPeriod(period));
  // The generation bump and notify make waiting `getIrq` calls recompute their target on the new
  // grid.
  ++clockGeneration_;
  frame_.notify_all();
}

void DisplayDevice::setListener(DisplayManager::Listener listener) {
  // An empty listener is stored as null so `ioctl` skips it. Calls already running keep their own
  // copy.
  auto shared = listener ? std::make_shared<const DisplayManager::Listener>(std::move(listener))
                         : nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(shared);
}

}  // namespace kv::sim
