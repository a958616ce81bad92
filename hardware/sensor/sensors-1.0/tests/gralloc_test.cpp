// Direct channels over gralloc buffers, with each generation of the gralloc
// HAL and without one. A process loads its gralloc module once, so every
// case runs in a forked child of its own, which reports through its exit
// status (its failures are printed by the child).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "DirectChannelManager.h"
#include "direct_support.h"
#include "gralloc_standin.h"
#include "kv/logcapture.h"
#include "listed_sensor.h"
#include "sim_fixture.h"

namespace {

constexpr int kNativeModule = 15;
constexpr int kAcc = 0;

// Runs `body` in a child process; the test fails when the child does.
void inChild(const std::function<void()>& body) {
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the child's failures are printed above";
}

struct Generation {
  const char* name;
  const char* module;  // null: no gralloc module on the handset
  int version;         // what the wrapper finds: -1, 0 or 1
};
const Generation kGenerations[] = {
    {"Gralloc0", GRALLOC_STANDIN_GRALLOC0_MODULE, 0},
    {"Gralloc1", GRALLOC_STANDIN_GRALLOC1_MODULE, 1},
    {"Gralloc1ReleaseImpliesDelete", GRALLOC_STANDIN_GRALLOC1_RELEASE_DELETES_MODULE, 1},
};

sensors_event_t accelerometerEvent(int k) {
  sensors_event_t e{};
  e.version = sizeof e;
  e.sensor = kAcc + 1;  // a handle, as the sensor manager hands it over
  e.type = SENSOR_TYPE_ACCELEROMETER;
  e.timestamp = k;
  e.data[0] = static_cast<float>(k);
  e.data[1] = static_cast<float>(-k);
  return e;
}

// The module's objects as open_sensors builds them, with fake drivers and
// the accelerometer listed; on a bare handset with the chosen gralloc module.
class GrallocChannel : public ::testing::TestWithParam<Generation> {
 protected:
  void open(const char* module) {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    ASSERT_EQ(0, gralloc_standin_install(module));
    context_ = sensors_poll_context_t::getInstance();
    manager_ = SensorManager::getInstance();
    manager_->setSensorContext(context_);
    const sensor_t acc = listedSensor(kAcc, SENSOR_TYPE_ACCELEROMETER);
    manager_->addSensorsList(&acc, 1);
    direct_ = DirectChannelManager::getInstance();
  }
  void close() {
    DirectChannelManager::destroyInstance();
    delete sensors_poll_context_t::contextInstance;
    destroyDriverSingletons();
    SensorList::destroyInstance();
  }
  static gralloc_standin_counts_t counts() {
    gralloc_standin_counts_t c;
    gralloc_standin_counts(&c);
    return c;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  FakeDrivers fakes_;
  sensors_poll_context_t* context_ = nullptr;
  SensorManager* manager_ = nullptr;
  DirectChannelManager* direct_ = nullptr;
};

// A reader in another process follows the buffer's memory while events are
// written; removing the channel gives back everything the module took.
TEST_P(GrallocChannel, AReaderFollowsTheBufferAndNothingIsKept) {
  inChild([this] {
    open(GetParam().module);
    constexpr size_t kSlots = 256;
    constexpr int kEvents = 2000;
    native_handle_t* buffer = gralloc_standin_allocate(kSlots * 104);
    ASSERT_NE(nullptr, buffer);
    const sensors_direct_mem_t mem{SENSOR_DIRECT_MEM_TYPE_GRALLOC, SENSOR_DIRECT_FMT_SENSORS_EVENT,
                                   kSlots * 104, buffer};
    ASSERT_EQ(1, direct_->addDirectChannel(&mem));
    EXPECT_EQ(1, counts().buffers) << "the module holds a clone";
    EXPECT_EQ(1, counts().locks);
    ASSERT_EQ(1, direct_->configDirectReport(kAcc, 1, SENSOR_DIRECT_RATE_NORMAL));
    ReaderProgress progress;
    ASSERT_TRUE(progress.valid());
    const pid_t reader = forkReader(
        buffer->data[0], kSlots * 104, kEvents,
        [](const sensors_event_t& e) {
          const float k = e.data[0];
          return e.sensor == 1 && e.timestamp == k && e.data[1] == -k &&
                 e.reserved0 == static_cast<int32_t>(k);
        },
        &progress);
    ASSERT_GT(reader, 0);
    // Written no faster than the reader takes them: at most half the ring
    // unread, however the two processes are scheduled.
    for (int k = 1; k <= kEvents; ++k) {
      if (!progress.waitForRoom(reader, k - 1, kSlots / 2)) {
        ADD_FAILURE() << "the reader stopped taking events after " << k - 1;
        break;
      }
      const sensors_event_t e = accelerometerEvent(k);
      direct_->sendDirectReportEvent(&e, 1);
    }
    EXPECT_EQ(kReaderOk, readerExit(reader)) << "10 map, 11 timeout, 12 torn event, 13 events lost";
    EXPECT_EQ(0, direct_->removeDirectChannel(1));
    const gralloc_standin_counts_t after = counts();
    EXPECT_EQ(0, after.buffers);
    EXPECT_EQ(0, after.locks);
    EXPECT_EQ(0, after.mappings);
    close();  // the wrapper keeps its device open until the process ends
    gralloc_standin_free(buffer);
  });
}

// gralloc1 compares backing stores: the same memory, through its handle or a
// clone, cannot become a second channel. gralloc0 cannot tell.
TEST_P(GrallocChannel, TheSameMemoryTwice) {
  inChild([this] {
    open(GetParam().module);
    native_handle_t* buffer = gralloc_standin_allocate(1040);
    native_handle_t* clone = native_handle_clone(buffer);
    const sensors_direct_mem_t mem{2, 1, 1040, buffer};
    const sensors_direct_mem_t cloneMem{2, 1, 1040, clone};
    ASSERT_EQ(1, direct_->addDirectChannel(&mem));
    if (GetParam().version == 1) {
      EXPECT_EQ(-22, direct_->addDirectChannel(&mem));
      EXPECT_EQ(-22, direct_->addDirectChannel(&cloneMem));
      native_handle_t* other = gralloc_standin_allocate(1040);
      const sensors_direct_mem_t otherMem{2, 1, 1040, other};
      EXPECT_EQ(2, direct_->addDirectChannel(&otherMem)) << "other memory is welcome";
      direct_->removeDirectChannel(2);
      gralloc_standin_free(other);
    } else {
      EXPECT_EQ(2, direct_->addDirectChannel(&cloneMem));
    }
    close();
    EXPECT_EQ(0, counts().buffers);
    gralloc_standin_free(clone);
    gralloc_standin_free(buffer);
  });
}

// A HAL call that fails leaves no channel and nothing held.
TEST_P(GrallocChannel, AFailingCallLeavesNothingBehind) {
  const bool g1 = GetParam().version == 1;
  struct Case {
    const char* operation;
    int error;     // as the module returns it
    int expected;  // as addDirectChannel reports it
    const char* logged;
  } cases[] = {
      {g1 ? "retain" : "register", g1 ? 5 : -12, -12, "registerBuffer failed"},
      {"lock", g1 ? 3 : -22, -22, "lock buffer failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    inChild([&] {
      kv::LogCapture log;
      open(GetParam().module);
      native_handle_t* buffer = gralloc_standin_allocate(1040);
      const sensors_direct_mem_t mem{2, 1, 1040, buffer};
      ASSERT_EQ(0, gralloc_standin_fail_next(c.operation, c.error));
      EXPECT_EQ(c.expected, direct_->addDirectChannel(&mem));
      EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, "DirectChannel", c.logged));
      EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, "DirectChannelManager",
                               "Direct channel object(type:2) has error " +
                                   std::to_string(c.expected) + " upon init"));
      const gralloc_standin_counts_t after = counts();
      EXPECT_EQ(0, after.buffers);
      EXPECT_EQ(0, after.locks);
      EXPECT_EQ(1, direct_->addDirectChannel(&mem)) << "the next try works and takes handle 1";
      close();
      gralloc_standin_free(buffer);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, GrallocChannel, ::testing::ValuesIn(kGenerations),
                         [](const ::testing::TestParamInfo<Generation>& info) {
                           return std::string(info.param.name);
                         });

// Without a gralloc module every gralloc channel fails with -19.
TEST(GrallocMissing, EveryGrallocChannelFails) {
  inChild([] {
    kv::LogCapture log;
    std::string error;
    auto handset = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset) << error;
    ASSERT_EQ(0, gralloc_standin_install(nullptr));
    FakeDrivers fakes;
    sensors_poll_context_t::getInstance();
    DirectChannelManager* direct = DirectChannelManager::getInstance();
    native_handle_t* buffer = gralloc_standin_allocate(1040);
    const sensors_direct_mem_t mem{2, 1, 1040, buffer};
    EXPECT_EQ(-19, direct->addDirectChannel(&mem));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, "DirectChannel", "couldn't load gralloc module (No such file or directory)"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, "DirectChannel", "registerBuffer failed"));
    const sensors_direct_mem_t none{2, 1, 1040, nullptr};
    EXPECT_EQ(-22, direct->addDirectChannel(&none));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, "DirectChannel", "mem->handle == nullptr"));
    DirectChannelManager::destroyInstance();
    delete sensors_poll_context_t::contextInstance;
    destroyDriverSingletons();
    SensorList::destroyInstance();
    gralloc_standin_free(buffer);
  });
}

}  // namespace
