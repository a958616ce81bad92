// The device seam: simulated ioctl devices, kernel-style request checks, mmap,
// unregistering with calls in flight, descriptors closed behind the seam's back.
#include "kv/devsim.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/ioctl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "scoped_env.h"

namespace {

struct Record {
  int value;
  int reply;
};
struct Big {
  char bytes[64];
};

#define DEMO_SET _IOW('D', 1, Record)
#define DEMO_GET _IOWR('D', 2, Record)

const unsigned long kRequests[] = {DEMO_SET, DEMO_GET};

struct Demo {
  int opens = 0;
  int closes = 0;
  int stored = 0;
  std::vector<unsigned long> seen;
  char memory[4096] __attribute__((aligned(4096)));
};

int demoOpen(void* cookie, int, void** state) {
  auto* d = static_cast<Demo*>(cookie);
  ++d->opens;
  *state = d;
  return 0;
}
int demoIoctl(void* state, unsigned long request, void* arg) {
  auto* d = static_cast<Demo*>(state);
  auto* r = static_cast<Record*>(arg);
  d->seen.push_back(request);
  if (request == DEMO_SET) {
    if (r->value < 0) return -EINVAL;
    d->stored = r->value;
  } else {
    r->reply = d->stored * 2;
  }
  return 0;
}
void* demoMmap(void* state, size_t length, int, int, off_t, int* error) {
  auto* d = static_cast<Demo*>(state);
  if (length > sizeof d->memory) {
    *error = EINVAL;
    return nullptr;
  }
  return d->memory;
}
void demoClose(void* state) { ++static_cast<Demo*>(state)->closes; }

const kv_dev_ops kDemoOps = {kRequests, 2, demoOpen, demoIoctl, demoMmap, demoClose, nullptr};

class DevSim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kv_dev_register("/dev/demo_disp", &kDemoOps, &demo_), 0); }
  void TearDown() override { kv_dev_unregister("/dev/demo_disp"); }
  Demo demo_;
};

TEST_F(DevSim, IoctlReachesTheSimulator) {
  int fd = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_GE(fd, 0);
  Record r{21, 0};
  EXPECT_EQ(kv_dev_ioctl(fd, DEMO_SET, &r), 0);
  EXPECT_EQ(kv_dev_ioctl(fd, DEMO_GET, &r), 0);
  EXPECT_EQ(r.reply, 42);
  r.value = -1;
  EXPECT_EQ(kv_dev_ioctl(fd, DEMO_SET, &r), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(kv_dev_close(fd), 0);
  EXPECT_EQ(demo_.opens, 1);
  EXPECT_EQ(demo_.closes, 1);
}

TEST_F(DevSim, RequestsAreCheckedLikeAKernelDriver) {
  struct Case {
    unsigned long request;
    int error;
  } cases[] = {
      {_IOW('D', 9, Record), ENOTTY},  // unknown ordinal
      {_IOW('E', 1, Record), ENOTTY},  // unknown type
      {_IOW('D', 1, Big), EINVAL},     // known number, wrong record size
      {_IOR('D', 1, Record), EINVAL},  // known number, wrong direction
  };
  int fd = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_GE(fd, 0);
  Big big{};
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(kv_dev_ioctl(fd, c.request, &big), -1) << std::hex << c.request;
    EXPECT_EQ(errno, c.error) << std::hex << c.request;
  }
  EXPECT_TRUE(demo_.seen.empty());  // nothing malformed reached the simulator
  kv_dev_close(fd);
}

// Two requests sharing type and ordinal, told apart by direction and size
// (as the TEE driver's host-name and register-fd requests are).
struct Name16 {
  char name[16];
};
struct Reg24 {
  long long fd;
  unsigned long long size;
  unsigned flags;
  int id;
};
#define SHARED_NAME _IOR('S', 8, Name16)
#define SHARED_REG _IOWR('S', 8, Reg24)
#define SHARED_OTHER _IOR('S', 10, Record)

TEST(DevSimSharedOrdinal, BothRequestsAreServedAndNeighboursChecked) {
  static const unsigned long requests[] = {SHARED_NAME, SHARED_REG, SHARED_OTHER};
  static std::vector<unsigned long> seen;
  static const kv_dev_ops ops = {requests, 3, nullptr,
                                 [](void*, unsigned long request, void*) {
                                   seen.push_back(request);
                                   return 0;
                                 },
                                 nullptr, nullptr, nullptr};
  seen.clear();
  constexpr char kPath[] = "/dev/demo_shared";
  ASSERT_EQ(kv_dev_register(kPath, &ops, nullptr), 0);
  int fd = kv_dev_open(kPath, O_RDWR);
  ASSERT_GE(fd, 0);
  struct Case {
    unsigned long request;
    int error;  // 0: served
  } cases[] = {
      {SHARED_NAME, 0},
      {SHARED_REG, 0},
      {SHARED_OTHER, 0},
      {_IOW('S', 8, Name16), EINVAL},   // shared ordinal, no listed direction
      {_IOR('S', 8, Reg24), EINVAL},    // shared ordinal, size of the other, wrong direction
      {_IOWR('S', 8, Big), EINVAL},     // shared ordinal, no listed size
      {_IOR('S', 10, Big), EINVAL},     // single ordinal, wrong size
      {_IOR('S', 9, Name16), ENOTTY},   // ordinal between the listed ones
      {_IOR('T', 8, Name16), ENOTTY},   // another type
  };
  Big big{};
  std::vector<unsigned long> served;
  for (const auto& c : cases) {
    errno = 0;
    if (c.error == 0) {
      EXPECT_EQ(kv_dev_ioctl(fd, c.request, &big), 0) << std::hex << c.request;
      served.push_back(c.request);
    } else {
      EXPECT_EQ(kv_dev_ioctl(fd, c.request, &big), -1) << std::hex << c.request;
      EXPECT_EQ(errno, c.error) << std::hex << c.request;
    }
  }
  EXPECT_EQ(seen, served);  // each served number reached the simulator as itself
  kv_dev_close(fd);
  kv_dev_unregister(kPath);
}

TEST_F(DevSim, MmapComesFromTheSimulator) {
  int fd = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_GE(fd, 0);
  void* p = kv_dev_mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  EXPECT_EQ(p, demo_.memory);
  EXPECT_EQ(kv_dev_mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_EQ(errno, EINVAL);
  kv_dev_close(fd);
}

TEST_F(DevSim, PathWithoutSimulatorOpensForReal) {
  // The machine's own /dev/null, as on the handset: no root.
  kv::testing::ScopedEnv noRoot("KV_ROOT", nullptr);
  errno = 0;
  EXPECT_EQ(kv_dev_open("/dev/kv-no-such-device", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  int fd = kv_dev_open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  int arg = 0;
  EXPECT_EQ(kv_dev_ioctl(fd, FIONREAD, &arg), -1);  // the real kernel answers
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(kv_dev_close(fd), 0);
}

TEST_F(DevSim, FailingOpenIsReported) {
  static const kv_dev_ops refuse = {kRequests, 2,
                                    [](void*, int, void**) { return -EACCES; },
                                    nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(kv_dev_register("/dev/demo_locked", &refuse, nullptr), 0);
  errno = 0;
  EXPECT_EQ(kv_dev_open("/dev/demo_locked", O_RDWR), -1);
  EXPECT_EQ(errno, EACCES);
  kv_dev_unregister("/dev/demo_locked");
}

TEST_F(DevSim, CloseWaitsForCallsInFlight) {
  // An ioctl running on another thread keeps the open file alive until it returns.
  static std::atomic<bool> inside{false}, release{false};
  static std::atomic<int> closed{0};
  static const kv_dev_ops slow = {
      kRequests, 2, nullptr,
      [](void*, unsigned long, void*) {
        inside = true;
        while (!release) std::this_thread::yield();
        return closed.load() == 0 ? 0 : -EIO;
      },
      nullptr, [](void*) { ++closed; }, nullptr};
  inside = release = false;
  closed = 0;
  ASSERT_EQ(kv_dev_register("/dev/demo_slow", &slow, nullptr), 0);
  int fd = kv_dev_open("/dev/demo_slow", O_RDWR);
  ASSERT_GE(fd, 0);
  int result = -2;
  std::thread caller([&] {
    Record r{};
    result = kv_dev_ioctl(fd, DEMO_GET, &r);
  });
  while (!inside) std::this_thread::yield();
  kv_dev_close(fd);
  EXPECT_EQ(closed.load(), 0);
  release = true;
  caller.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(closed.load(), 1);
  kv_dev_unregister("/dev/demo_slow");
}

// A display-manager-like simulator whose ioctl blocks until an event or a wake
// (which stays in force: a call that arrives after it does not block).
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  int inside = 0;  // calls blocked in ioctl now
  int calls = 0;
  int opens = 0;
  int closes = 0;
  int wakes = 0;

  int count(int Gate::*field) {
    std::lock_guard<std::mutex> l(m);
    return this->*field;
  }
};

const kv_dev_ops kGateOps = {
    kRequests, 2,
    [](void* cookie, int, void** state) {
      auto* g = static_cast<Gate*>(cookie);
      std::lock_guard<std::mutex> l(g->m);
      ++g->opens;
      *state = g;
      return 0;
    },
    [](void* state, unsigned long, void*) {
      auto* g = static_cast<Gate*>(state);
      std::unique_lock<std::mutex> l(g->m);
      ++g->calls;
      ++g->inside;
      g->cv.notify_all();
      g->cv.wait(l, [&] { return g->woken; });
      --g->inside;
      return -EINTR;
    },
    [](void*, size_t, int, int, off_t, int* error) -> void* {
      *error = EIO;
      return nullptr;
    },
    [](void* state) {
      auto* g = static_cast<Gate*>(state);
      std::lock_guard<std::mutex> l(g->m);
      ++g->closes;
    },
    [](void* cookie) {
      auto* g = static_cast<Gate*>(cookie);
      std::lock_guard<std::mutex> l(g->m);
      ++g->wakes;
      g->woken = true;
      g->cv.notify_all();
    }};

constexpr char kGatePath[] = "/dev/demo_gate";

class Unregister : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kv_dev_register(kGatePath, &kGateOps, &gate_), 0); }
  void TearDown() override { kv_dev_unregister(kGatePath); }
  Gate gate_;
};

TEST_F(Unregister, ReleasesABlockedCallAndDetachesTheOpenFile) {
  int fd = kv_dev_open(kGatePath, O_RDONLY);
  ASSERT_GE(fd, 0);
  int result = 0, error = 0;
  std::thread caller([&] {
    Record r{};
    result = kv_dev_ioctl(fd, DEMO_GET, &r);
    error = errno;
  });
  {
    std::unique_lock<std::mutex> l(gate_.m);
    gate_.cv.wait(l, [&] { return gate_.inside == 1; });
  }
  ASSERT_EQ(kv_dev_unregister(kGatePath), 0);
  // It returned only after the call left the simulator and the open's state
  // was released.
  EXPECT_EQ(gate_.count(&Gate::inside), 0);
  EXPECT_EQ(gate_.count(&Gate::wakes), 1);
  EXPECT_EQ(gate_.count(&Gate::closes), 1);
  caller.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, EINTR);

  // The descriptor stays open but reaches nothing.
  Record r{};
  errno = 0;
  EXPECT_EQ(kv_dev_ioctl(fd, DEMO_GET, &r), -1);
  EXPECT_EQ(errno, ENODEV);
  errno = 0;
  EXPECT_EQ(kv_dev_mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(kv_dev_close(fd), 0);
  EXPECT_EQ(gate_.count(&Gate::calls), 1);
  EXPECT_EQ(gate_.count(&Gate::opens), 1);
  EXPECT_EQ(gate_.count(&Gate::closes), 1);
}

TEST_F(Unregister, UnknownPathIsRefused) {
  errno = 0;
  EXPECT_EQ(kv_dev_unregister("/dev/demo_never_registered"), -1);
  EXPECT_EQ(errno, ENOENT);
}

// What happens to an open file, step by step; the simulator's close must run
// exactly once, at the first step that ends the open, and no callback after
// the simulator is gone.
enum class Step { kDevClose, kUnregister, kRegisterAnother };
struct CloseCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseOnce : public Unregister, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseOnce, SimulatorCloseRunsOncePerOpen) {
  int fd = kv_dev_open(kGatePath, O_RDWR);
  ASSERT_GE(fd, 0);
  Demo other;
  bool closed = false;
  for (Step step : GetParam().steps) {
    switch (step) {
      case Step::kDevClose:
        EXPECT_EQ(kv_dev_close(fd), 0);
        closed = true;
        break;
      case Step::kUnregister:
        EXPECT_EQ(kv_dev_unregister(kGatePath), 0);
        break;
      case Step::kRegisterAnother:
        EXPECT_EQ(kv_dev_register(kGatePath, &kDemoOps, &other), 0);
        break;
    }
    EXPECT_EQ(gate_.count(&Gate::closes), 1);
  }
  if (!closed) {
    EXPECT_EQ(kv_dev_close(fd), 0);
  }
  EXPECT_EQ(gate_.count(&Gate::opens), 1);
  EXPECT_EQ(gate_.count(&Gate::closes), 1);
  EXPECT_EQ(gate_.count(&Gate::calls), 0);
  EXPECT_EQ(other.opens, 0);
  EXPECT_EQ(other.closes, 0);
  kv_dev_unregister(kGatePath);  // before `other` goes
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CloseOnce,
    ::testing::Values(CloseCase{"CloseThenUnregister", {Step::kDevClose, Step::kUnregister}},
                      CloseCase{"UnregisterThenClose", {Step::kUnregister, Step::kDevClose}},
                      CloseCase{"UnregisterOnly", {Step::kUnregister}},
                      CloseCase{"ReplacedThenClose", {Step::kRegisterAnother, Step::kDevClose}}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(Unregister, CallsOpensAndClosesRacingUnregisterNeverReachAGoneSimulator) {
  // A simulator that answers at once and notes any call after it was retired.
  static std::atomic<bool> retired{false};
  static std::atomic<int> late{0}, opens{0}, closes{0};
  static const kv_dev_ops quick = {
      kRequests, 2,
      [](void*, int, void** state) {
        if (retired) ++late;
        ++opens;
        *state = nullptr;
        return 0;
      },
      [](void*, unsigned long, void*) {
        if (retired) ++late;
        return 0;
      },
      nullptr,
      [](void*) {
        if (retired) ++late;
        ++closes;
      },
      nullptr};
  retired = false;
  late = opens = closes = 0;
  constexpr char kPath[] = "/dev/demo_race";
  ASSERT_EQ(kv_dev_register(kPath, &quick, nullptr), 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      // Each worker keeps one descriptor open throughout and opens another
      // per round.
      int held = kv_dev_open(kPath, O_RDWR);
      while (!stop) {
        Record r{};
        if (held >= 0 && kv_dev_ioctl(held, DEMO_GET, &r) < 0) {
          EXPECT_EQ(errno, ENODEV);
        }
        int fd = kv_dev_open(kPath, O_RDWR);
        if (fd >= 0) {
          if (kv_dev_ioctl(fd, DEMO_GET, &r) < 0) {
            EXPECT_EQ(errno, ENODEV);
          }
          kv_dev_close(fd);
        }
      }
      if (held >= 0) kv_dev_close(held);
    });
  }
  while (opens < 200) std::this_thread::yield();
  ASSERT_EQ(kv_dev_unregister(kPath), 0);
  retired = true;
  // Opens now reach the real (missing) path; held descriptors are detached.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  for (auto& w : workers) w.join();
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(closes.load(), opens.load());
}

// qemu-user refuses an ioctl number it does not know before the kernel sees it.
#ifdef KV_UNDER_EMULATOR
constexpr int kUnknownIoctlError = ENOSYS;
#else
constexpr int kUnknownIoctlError = ENOTTY;
#endif

// A descriptor closed with close() leaves an entry behind; the next file that
// gets its number must be treated as what it is.
enum class Reuse { kPipe, kRegularFile, kMemfd };
struct ReuseCase {
  const char* name;
  Reuse kind;
};
void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

class StaleDescriptor : public DevSim, public ::testing::WithParamInterface<ReuseCase> {
 protected:
  // Opens a real file holding three readable bytes; *other is a second
  // descriptor to close afterwards (the pipe's write end) or -1.
  int openReal(Reuse kind, int* other) {
    *other = -1;
    switch (kind) {
      case Reuse::kPipe: {
        int p[2];
        if (pipe(p) != 0) return -1;
        // The write end must not take the number: move it above.
        *other = fcntl(p[1], F_DUPFD_CLOEXEC, 100);
        close(p[1]);
        if (write(*other, "abc", 3) != 3) return -1;
        return p[0];
      }
      case Reuse::kRegularFile: {
        char name[] = "/tmp/kv_devsim_reuse_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) unlink(name);
        if (fd >= 0 && pwrite(fd, "abc", 3, 0) != 3) return -1;
        return fd;
      }
      case Reuse::kMemfd: {
        int fd = memfd_create("ashmem", MFD_CLOEXEC);
        if (fd >= 0 && pwrite(fd, "abc", 3, 0) != 3) return -1;
        return fd;
      }
    }
    return -1;
  }
};

TEST_P(StaleDescriptor, ReusedNumberReachesTheRealFile) {
  int fd = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(close(fd), 0);  // behind the seam's back
  int other;
  int real = openReal(GetParam().kind, &other);
  ASSERT_EQ(real, fd) << "the lowest free number is reused";

  int avail = -1;
  EXPECT_EQ(kv_dev_ioctl(real, FIONREAD, &avail), 0);  // the kernel answers
  EXPECT_EQ(avail, 3);
  Record r{};
  EXPECT_EQ(kv_dev_ioctl(real, DEMO_GET, &r), -1);  // known to the simulator only
  EXPECT_EQ(errno, kUnknownIoctlError);
  EXPECT_TRUE(demo_.seen.empty());
  EXPECT_EQ(demo_.closes, 1);  // the stale entry's state was released

  EXPECT_EQ(kv_dev_close(real), 0);
  EXPECT_EQ(fcntl(real, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  if (other >= 0) close(other);
  EXPECT_EQ(demo_.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StaleDescriptor,
                         ::testing::Values(ReuseCase{"Pipe", Reuse::kPipe},
                                           ReuseCase{"RegularFile", Reuse::kRegularFile},
                                           ReuseCase{"Memfd", Reuse::kMemfd}),
                         [](const ::testing::TestParamInfo<ReuseCase>& info) {
                           return info.param.name;
                         });

TEST_F(DevSim, OpenReplacesAStaleEntryForItsNumber) {
  int first = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_GE(first, 0);
  ASSERT_EQ(close(first), 0);
  int second = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_EQ(second, first);
  EXPECT_EQ(demo_.closes, 1);  // the first open's state
  Record r{5, 0};
  EXPECT_EQ(kv_dev_ioctl(second, DEMO_SET, &r), 0);
  EXPECT_EQ(kv_dev_ioctl(second, DEMO_GET, &r), 0);
  EXPECT_EQ(r.reply, 10);
  EXPECT_EQ(kv_dev_close(second), 0);
  EXPECT_EQ(demo_.opens, 2);
  EXPECT_EQ(demo_.closes, 2);
}

TEST_F(DevSim, DescriptorClosedBehindTheSeamFailsLikeAClosedOne) {
  int fd = kv_dev_open("/dev/demo_disp", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(close(fd), 0);
  int avail = 0;
  errno = 0;
  EXPECT_EQ(kv_dev_ioctl(fd, FIONREAD, &avail), -1);  // the seam would say ENOTTY
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(demo_.seen.empty());
  EXPECT_EQ(demo_.closes, 1);
}

}  // namespace
