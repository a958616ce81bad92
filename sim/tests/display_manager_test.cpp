// The simulated display manager as the picture-quality service meets it: the
// ten ioctl numbers checked like the driver, records kept, the frame-event
// wait, injected failures, teardown under a waiting worker, concurrent callers.
#include "sim/display_manager.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/ioctl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kv/devsim.h"
#include "sim/handset.h"

namespace {

using kv::sim::DisplayManager;
using kv::sim::DisplayOptions;
using kv::sim::Handset;
using State = DisplayManager::State;
using namespace std::chrono_literals;

constexpr auto kPatience = std::chrono::seconds(10);  // guards waits for what must happen
constexpr auto kStillWaiting = 100ms;                 // how long a blocked call is watched

struct Request {
  const char* name;
  unsigned long number;
};
// The ten numbers of the display manager.
const Request kRequests[] = {
    {"SET_GAMMA_TABLE", DISP_IOCTL_SET_GAMMA_TABLE},
    {"SET_CCORR_COEF", DISP_IOCTL_SET_CCORR_COEF},
    {"GET_LCMINDEX", DISP_IOCTL_GET_LCMINDEX},
    {"SET_COLOR_INDEX", DISP_IOCTL_SET_COLOR_INDEX},
    {"SET_COLOR_BYPASS", DISP_IOCTL_SET_COLOR_BYPASS},
    {"SET_SPLIT_WINDOW", DISP_IOCTL_SET_SPLIT_WINDOW},
    {"SET_COLOR_REG", DISP_IOCTL_SET_COLOR_REG},
    {"OVERDRIVE_CONTROL", DISP_IOCTL_OVERDRIVE_CONTROL},
    {"CCORR_EVENTCTL", DISP_IOCTL_CCORR_EVENTCTL},
    {"CCORR_GET_IRQ", DISP_IOCTL_CCORR_GET_IRQ},
};

// A descriptor of a seam device, closed with kv_dev_close.
class DeviceFd {
 public:
  explicit DeviceFd(int fd = -1) : fd_(fd) {}
  ~DeviceFd() { reset(); }
  DeviceFd(DeviceFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DeviceFd& operator=(DeviceFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) kv_dev_close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// 0, or the errno of a failed call.
int call(int fd, unsigned long request, void* arg) {
  errno = 0;
  return kv_dev_ioctl(fd, request, arg) == 0 ? 0 : errno;
}

template <typename T>
T patterned(int seed) {
  T record;
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(seed * 31 + i * 7 + 1);
  return record;
}

template <typename T>
bool sameBytes(const T& a, const T& b) {
  return memcmp(&a, &b, sizeof a) == 0;
}

bool sameState(const State& a, const State& b) {
  return a.haveColorIndex == b.haveColorIndex && sameBytes(a.colorIndex, b.colorIndex) &&
         a.haveColorRegisters == b.haveColorRegisters &&
         sameBytes(a.colorRegisters, b.colorRegisters) && a.haveCcorr == b.haveCcorr &&
         sameBytes(a.ccorr, b.ccorr) && a.haveGamma == b.haveGamma && sameBytes(a.gamma, b.gamma) &&
         a.colorBypass == b.colorBypass && a.haveWindow == b.haveWindow &&
         sameBytes(a.window, b.window) && a.haveOverdrive == b.haveOverdrive &&
         sameBytes(a.overdrive, b.overdrive) && a.eventsEnabled == b.eventsEnabled &&
         a.framesDelivered == b.framesDelivered;
}

struct IrqAnswer {
  int error;  // 0 or errno
  int32_t frame;
};

// One DISP_IOCTL_CCORR_GET_IRQ on its own thread, as the service's worker
// issues it.
class IrqWaiter {
 public:
  explicit IrqWaiter(int fd) {
    std::promise<IrqAnswer> promise;
    answer_ = promise.get_future();
    thread_ = std::thread([fd, promise = std::move(promise)]() mutable {
      int32_t frame = 0;
      int error = call(fd, DISP_IOCTL_CCORR_GET_IRQ, &frame);
      promise.set_value({error, frame});
    });
  }
  // A waiter still blocked when a failed test ends is left to the process.
  ~IrqWaiter() {
    if (!answer_.valid() || answer_.wait_for(0s) == std::future_status::ready) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  bool returnsWithin(std::chrono::milliseconds timeout) {
    return answer_.wait_for(timeout) == std::future_status::ready;
  }
  IrqAnswer answer() { return answer_.get(); }

 private:
  std::future<IrqAnswer> answer_;
  std::thread thread_;
};

class DisplayManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
    start();
  }
  void TearDown() override {
    fd_.reset();
    manager_.reset();
  }

  // A fresh manager and a descriptor opened as the service opens it.
  void start(const DisplayOptions& options = {}) {
    fd_.reset();
    manager_.reset();
    std::string error;
    manager_ = DisplayManager::create(options, &error);
    ASSERT_NE(manager_, nullptr) << error;
    fd_ = DeviceFd(kv_dev_open(DISP_MGR_PATH, O_RDONLY));
    ASSERT_GE(fd_.get(), 0) << strerror(errno);
  }

  int call(unsigned long request, void* arg) { return ::call(fd_.get(), request, arg); }
  int enableEvents(int32_t enable) { return call(DISP_IOCTL_CCORR_EVENTCTL, &enable); }

  // Two records of one kind written in turn: the second is kept and the
  // caller's record is left as written.
  template <typename T>
  void expectKept(unsigned long request, bool State::*have, T State::*field) {
    T first = patterned<T>(1);
    T second = patterned<T>(2);
    T sent = second;
    ASSERT_EQ(call(request, &first), 0);
    ASSERT_EQ(call(request, &sent), 0);
    State state = manager_->state();
    EXPECT_TRUE(state.*have);
    EXPECT_TRUE(sameBytes(state.*field, second));
    EXPECT_TRUE(sameBytes(sent, second));
    EXPECT_EQ(manager_->count(request), 2u);
  }

  std::unique_ptr<Handset> handset_;
  std::unique_ptr<DisplayManager> manager_;
  DeviceFd fd_;
};

unsigned otherDirection(unsigned direction) {
  return direction == _IOC_WRITE ? _IOC_READ : _IOC_WRITE;
}

TEST_F(DisplayManagerTest, RequestsAreCheckedLikeTheDriver) {
  std::vector<char> buffer(1 << 15);
  for (const Request& r : kRequests) {
    unsigned long n = r.number;
    unsigned long wrongSize = _IOC(_IOC_DIR(n), _IOC_TYPE(n), _IOC_NR(n), _IOC_SIZE(n) + 4);
    unsigned long wrongDirection = _IOC(otherDirection(_IOC_DIR(n)), _IOC_TYPE(n), _IOC_NR(n), _IOC_SIZE(n));
    EXPECT_EQ(call(wrongSize, buffer.data()), EINVAL) << r.name;
    EXPECT_EQ(call(wrongDirection, buffer.data()), EINVAL) << r.name;
  }
  EXPECT_EQ(call(_IOW('x', 0x01, int32_t), buffer.data()), ENOTTY);
  EXPECT_EQ(call(_IOR('x', 0x70, int32_t), buffer.data()), ENOTTY);
  EXPECT_EQ(call(_IOW('y', 0x18, DISP_CCORR_COEF_T), buffer.data()), ENOTTY);
  EXPECT_EQ(manager_->totalCalls(), 0u);  // nothing malformed reached the device
  EXPECT_TRUE(sameState(manager_->state(), State{}));
}

TEST_F(DisplayManagerTest, EveryNumberIsServed) {
  std::vector<char> buffer(1 << 15);
  for (const Request& r : kRequests) {
    if (r.number == DISP_IOCTL_CCORR_GET_IRQ) {
      manager_->setFramePeriod(1ms);
      ASSERT_EQ(enableEvents(1), 0);
    }
    EXPECT_EQ(call(r.number, buffer.data()), 0) << r.name;
    EXPECT_EQ(manager_->count(r.number), 1u) << r.name;
  }
  EXPECT_EQ(manager_->totalCalls(), 11u);
  EXPECT_EQ(manager_->count(_IOW('x', 0x01, int32_t)), 0u);
}

TEST_F(DisplayManagerTest, WrittenRecordsAreKeptAsState) {
  EXPECT_TRUE(sameState(manager_->state(), State{}));
  expectKept(DISP_IOCTL_SET_GAMMA_TABLE, &State::haveGamma, &State::gamma);
  expectKept(DISP_IOCTL_SET_CCORR_COEF, &State::haveCcorr, &State::ccorr);
  expectKept(DISP_IOCTL_SET_COLOR_INDEX, &State::haveColorIndex, &State::colorIndex);
  expectKept(DISP_IOCTL_SET_SPLIT_WINDOW, &State::haveWindow, &State::window);
  expectKept(DISP_IOCTL_SET_COLOR_REG, &State::haveColorRegisters, &State::colorRegisters);
  expectKept(DISP_IOCTL_OVERDRIVE_CONTROL, &State::haveOverdrive, &State::overdrive);

  int32_t bypass = 1;
  ASSERT_EQ(call(DISP_IOCTL_SET_COLOR_BYPASS, &bypass), 0);
  EXPECT_EQ(manager_->state().colorBypass, 1);
  bypass = 0;
  ASSERT_EQ(call(DISP_IOCTL_SET_COLOR_BYPASS, &bypass), 0);
  EXPECT_EQ(manager_->state().colorBypass, 0);

  // Each kind kept its own last record: later writes of other kinds left it.
  State state = manager_->state();
  EXPECT_TRUE(sameBytes(state.gamma, patterned<DISP_GAMMA_LUT_T>(2)));
  EXPECT_TRUE(sameBytes(state.colorIndex, patterned<DISPLAY_PQ_T>(2)));
  EXPECT_FALSE(state.eventsEnabled);
  EXPECT_EQ(state.framesDelivered, 0u);
  EXPECT_EQ(manager_->totalCalls(), 14u);
}

TEST_F(DisplayManagerTest, LcmIndexIsTheConfiguredPanel) {
  int32_t index = -5;
  ASSERT_EQ(call(DISP_IOCTL_GET_LCMINDEX, &index), 0);
  EXPECT_EQ(index, 0);
  manager_->setLcmIndex(3);
  ASSERT_EQ(call(DISP_IOCTL_GET_LCMINDEX, &index), 0);
  EXPECT_EQ(index, 3);

  DisplayOptions options;
  options.lcmIndex = 1;
  start(options);
  ASSERT_EQ(call(DISP_IOCTL_GET_LCMINDEX, &index), 0);
  EXPECT_EQ(index, 1);
}

TEST_F(DisplayManagerTest, ListenerSeesEverySuccessfulCallOutsideTheLock) {
  struct Seen {
    unsigned long request;
    std::vector<unsigned char> bytes;
    bool eventsEnabled;
  };
  std::mutex lock;
  std::vector<Seen> seen;
  manager_->setListener([&](unsigned long request, const void* record, size_t size) {
    auto* bytes = static_cast<const unsigned char*>(record);
    bool enabled = manager_->state().eventsEnabled;  // the device lock is free here
    std::lock_guard<std::mutex> guard(lock);
    seen.push_back({request, std::vector<unsigned char>(bytes, bytes + size), enabled});
  });

  DISP_PQ_WIN_PARAM window{1, 2, 3, 4, 5};
  ASSERT_EQ(call(DISP_IOCTL_SET_SPLIT_WINDOW, &window), 0);
  manager_->setLcmIndex(7);
  int32_t index = 0;
  ASSERT_EQ(call(DISP_IOCTL_GET_LCMINDEX, &index), 0);
  manager_->failNext(DISP_IOCTL_SET_SPLIT_WINDOW, EIO);
  EXPECT_EQ(call(DISP_IOCTL_SET_SPLIT_WINDOW, &window), EIO);  // not seen
  ASSERT_EQ(enableEvents(1), 0);

  std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].request, DISP_IOCTL_SET_SPLIT_WINDOW);
  ASSERT_EQ(seen[0].bytes.size(), sizeof window);
  EXPECT_EQ(memcmp(seen[0].bytes.data(), &window, sizeof window), 0);
  EXPECT_EQ(seen[1].request, DISP_IOCTL_GET_LCMINDEX);
  ASSERT_EQ(seen[1].bytes.size(), sizeof(int32_t));
  int32_t answered;
  memcpy(&answered, seen[1].bytes.data(), sizeof answered);
  EXPECT_EQ(answered, 7);  // the record as the device left it
  EXPECT_EQ(seen[2].request, DISP_IOCTL_CCORR_EVENTCTL);
  EXPECT_TRUE(seen[2].eventsEnabled);  // called after the change took effect
}

TEST_F(DisplayManagerTest, FrameWaitBlocksWhileEventsAreOff) {
  IrqWaiter waiter(fd_.get());
  EXPECT_FALSE(waiter.returnsWithin(kStillWaiting));
  EXPECT_EQ(manager_->state().framesDelivered, 0u);

  ASSERT_EQ(enableEvents(1), 0);
  ASSERT_TRUE(waiter.returnsWithin(kPatience));
  IrqAnswer answer = waiter.answer();
  EXPECT_EQ(answer.error, 0);
  EXPECT_NE(answer.frame, 0);
  EXPECT_EQ(manager_->state().framesDelivered, 1u);
  EXPECT_EQ(manager_->count(DISP_IOCTL_CCORR_GET_IRQ), 1u);
}

TEST_F(DisplayManagerTest, EventsSwitchedOffDuringTheWaitHoldTheFrame) {
  manager_->setFramePeriod(std::chrono::hours(1));
  ASSERT_EQ(enableEvents(-1), 0);  // any non-zero value enables
  EXPECT_TRUE(manager_->state().eventsEnabled);
  IrqWaiter waiter(fd_.get());
  EXPECT_FALSE(waiter.returnsWithin(kStillWaiting));  // the next tick is an hour away

  ASSERT_EQ(enableEvents(0), 0);
  manager_->setFramePeriod(1ms);
  EXPECT_FALSE(waiter.returnsWithin(kStillWaiting));  // ticks run, but events are off

  ASSERT_EQ(enableEvents(1), 0);
  ASSERT_TRUE(waiter.returnsWithin(kPatience));
  EXPECT_EQ(waiter.answer().error, 0);
}

// Each answer comes at a tick after the call began, so n answers take at least
// n - 1 periods, and the frame numbers advance by no more than the periods that
// passed. Slow machines only widen the window.
TEST_F(DisplayManagerTest, FramesArePacedAtThePeriod) {
  const auto period = 20ms;
  manager_->setFramePeriod(period);
  ASSERT_EQ(enableEvents(1), 0);
  std::vector<int32_t> frames;
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    int32_t frame = 0;
    ASSERT_EQ(call(DISP_IOCTL_CCORR_GET_IRQ, &frame), 0);
    frames.push_back(frame);
  }
  auto elapsed = std::chrono::steady_clock::now() - begin;

  for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i], frames[i - 1]) << i;
  EXPECT_GE(elapsed, period * (frames.size() - 1));
  EXPECT_LT(period * (frames.back() - frames.front()), elapsed);
  EXPECT_EQ(manager_->state().framesDelivered, frames.size());
}

TEST_F(DisplayManagerTest, FailedCallsChangeNothing) {
  int error = EIO;
  for (const Request& r : kRequests) {
    if (r.number == DISP_IOCTL_CCORR_GET_IRQ) continue;  // below
    auto record = patterned<std::array<unsigned char, 1 << 14>>(++error);
    auto sent = record;
    State before = manager_->state();
    uint64_t total = manager_->totalCalls();
    manager_->failNext(r.number, error, 2);
    EXPECT_EQ(call(r.number, sent.data()), error) << r.name;
    EXPECT_EQ(call(r.number, sent.data()), error) << r.name;
    EXPECT_TRUE(sameState(manager_->state(), before)) << r.name;
    EXPECT_TRUE(sameBytes(sent, record)) << r.name;  // nothing written back either
    EXPECT_EQ(manager_->count(r.number), 0u) << r.name;
    EXPECT_EQ(manager_->totalCalls(), total) << r.name;
    EXPECT_FALSE(manager_->waitForCount(r.number, 1, 10ms)) << r.name;
    EXPECT_EQ(call(r.number, sent.data()), 0) << r.name;  // the third call is served
    EXPECT_EQ(manager_->count(r.number), 1u) << r.name;
  }

  // A new request replaces the pending one; no times cancels it.
  manager_->failNext(DISP_IOCTL_SET_COLOR_BYPASS, EPERM, 3);
  manager_->failNext(DISP_IOCTL_SET_COLOR_BYPASS, EPERM, 0);
  int32_t bypass = 1;
  EXPECT_EQ(call(DISP_IOCTL_SET_COLOR_BYPASS, &bypass), 0);
}

// The service's back-off path: a failing wait returns at once, even with
// events off; the next wait blocks again.
TEST_F(DisplayManagerTest, FailedFrameWaitReturnsAtOnce) {
  manager_->failNext(DISP_IOCTL_CCORR_GET_IRQ, EBUSY);
  IrqWaiter failing(fd_.get());
  ASSERT_TRUE(failing.returnsWithin(kPatience));
  EXPECT_EQ(failing.answer().error, EBUSY);
  EXPECT_EQ(manager_->count(DISP_IOCTL_CCORR_GET_IRQ), 0u);

  IrqWaiter waiting(fd_.get());
  EXPECT_FALSE(waiting.returnsWithin(kStillWaiting));
  ASSERT_EQ(enableEvents(1), 0);
  ASSERT_TRUE(waiting.returnsWithin(kPatience));
  EXPECT_EQ(waiting.answer().error, 0);
  EXPECT_EQ(manager_->state().framesDelivered, 1u);
}

// Destroying the manager under a worker waiting for a frame: the wait ends with
// EINTR, every later call on the open descriptor fails with ENODEV, and the
// path is gone.
TEST_F(DisplayManagerTest, TeardownReleasesAWaitingWorker) {
  struct Case {
    const char* name;
    bool eventsOn;  // with events on the wait is for a tick an hour away
  } cases[] = {{"events off", false}, {"events on", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    manager_->setFramePeriod(std::chrono::hours(1));
    ASSERT_EQ(enableEvents(c.eventsOn), 0);
    IrqWaiter waiter(fd_.get());
    EXPECT_FALSE(waiter.returnsWithin(kStillWaiting));

    manager_.reset();
    ASSERT_TRUE(waiter.returnsWithin(kPatience));
    EXPECT_EQ(waiter.answer().error, EINTR);
    int32_t frame = 0;
    EXPECT_EQ(call(DISP_IOCTL_CCORR_GET_IRQ, &frame), ENODEV);
    DISP_CCORR_COEF_T ccorr{};
    EXPECT_EQ(call(DISP_IOCTL_SET_CCORR_COEF, &ccorr), ENODEV);
    fd_.reset();
    EXPECT_LT(kv_dev_open(DISP_MGR_PATH, O_RDONLY), 0);
  }
}

// Callers hammer the device while it is destroyed: each ends with an error
// instead of touching freed memory, and the listener is never called once the
// destructor returned.
TEST_F(DisplayManagerTest, TeardownUnderLoad) {
  manager_->setFramePeriod(1ms);
  ASSERT_EQ(enableEvents(1), 0);
  std::atomic<uint64_t> heard{0};
  manager_->setListener([&heard](unsigned long, const void*, size_t) { heard++; });

  std::atomic<bool> started[3] = {};
  std::vector<std::thread> callers;
  std::vector<int> lastError(3, 0);
  const unsigned long requests[] = {DISP_IOCTL_CCORR_GET_IRQ, DISP_IOCTL_SET_CCORR_COEF,
                                    DISP_IOCTL_GET_LCMINDEX};
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&, t] {
      DISP_GAMMA_LUT_T record{};
      int error;
      while ((error = call(requests[t], &record)) == 0) started[t] = true;
      lastError[t] = error;
    });
  }
  for (auto& s : started) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!s && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(s);
  }
  manager_.reset();
  uint64_t heardAtTeardown = heard;
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(heard, heardAtTeardown);
  EXPECT_TRUE(lastError[0] == EINTR || lastError[0] == ENODEV) << lastError[0];
  EXPECT_EQ(lastError[1], ENODEV);
  EXPECT_EQ(lastError[2], ENODEV);
}

// Several client threads write while a worker takes frames and another thread
// switches events: every call is counted and no kept record is torn.
TEST_F(DisplayManagerTest, ConcurrentCallers) {
  constexpr int kWriters = 4;
  constexpr int kWrites = 200;
  constexpr int kFrames = 20;
  manager_->setFramePeriod(1ms);
  ASSERT_EQ(enableEvents(1), 0);

  std::thread worker([this] {
    for (int i = 0; i < kFrames; ++i) {
      int32_t frame = 0;
      EXPECT_EQ(call(DISP_IOCTL_CCORR_GET_IRQ, &frame), 0);
    }
  });
  std::atomic<bool> writing{true};
  std::thread toggler([this, &writing] {
    for (int32_t on = 0; writing; on ^= 1) EXPECT_EQ(enableEvents(on), 0);
    EXPECT_EQ(enableEvents(1), 0);  // leave the worker its frames
  });
  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w) {
    writers.emplace_back([this, w] {
      DeviceFd fd(kv_dev_open(DISP_MGR_PATH, O_RDONLY));  // a client's own descriptor
      ASSERT_GE(fd.get(), 0);
      DISP_CCORR_COEF_T ccorr;
      ccorr.hw_id = w;
      for (auto& row : ccorr.coef) {
        for (auto& c : row) c = static_cast<uint32_t>(w);
      }
      for (int i = 0; i < kWrites; ++i) EXPECT_EQ(::call(fd.get(), DISP_IOCTL_SET_CCORR_COEF, &ccorr), 0);
    });
  }
  EXPECT_TRUE(manager_->waitForCount(DISP_IOCTL_SET_CCORR_COEF, kWriters * kWrites, kPatience));
  for (auto& writer : writers) writer.join();
  writing = false;
  toggler.join();
  worker.join();

  EXPECT_EQ(manager_->count(DISP_IOCTL_SET_CCORR_COEF), uint64_t{kWriters * kWrites});
  EXPECT_EQ(manager_->count(DISP_IOCTL_CCORR_GET_IRQ), uint64_t{kFrames});
  EXPECT_EQ(manager_->totalCalls(), kWriters * kWrites + kFrames + manager_->count(DISP_IOCTL_CCORR_EVENTCTL));
  State state = manager_->state();
  EXPECT_EQ(state.framesDelivered, uint64_t{kFrames});
  ASSERT_TRUE(state.haveCcorr);
  for (const auto& row : state.ccorr.coef) {
    for (uint32_t c : row) EXPECT_EQ(c, static_cast<uint32_t>(state.ccorr.hw_id));
  }
}

TEST_F(DisplayManagerTest, OneManagerServesThePathAtATime) {
  std::string error;
  EXPECT_EQ(DisplayManager::create({}, &error), nullptr);
  EXPECT_NE(error.find(DISP_MGR_PATH), std::string::npos) << error;

  // A descriptor of the old device never reaches its successor.
  DeviceFd old = std::move(fd_);
  manager_.reset();
  DisplayOptions options;
  options.lcmIndex = 4;
  manager_ = DisplayManager::create(options, &error);
  ASSERT_NE(manager_, nullptr) << error;
  int32_t index = 0;
  EXPECT_EQ(::call(old.get(), DISP_IOCTL_GET_LCMINDEX, &index), ENODEV);
  DeviceFd fresh(kv_dev_open(DISP_MGR_PATH, O_RDONLY));
  ASSERT_GE(fresh.get(), 0);
  EXPECT_EQ(::call(fresh.get(), DISP_IOCTL_GET_LCMINDEX, &index), 0);
  EXPECT_EQ(index, 4);
}

TEST_F(DisplayManagerTest, CreateRefusesAPeriodThatIsNotPositive) {
  manager_.reset();
  for (auto period : {0us, -16667us}) {
    DisplayOptions options;
    options.framePeriod = period;
    std::string error;
    EXPECT_EQ(DisplayManager::create(options, &error), nullptr) << period.count();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
