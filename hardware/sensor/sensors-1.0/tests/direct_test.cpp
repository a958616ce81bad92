// Direct report channels: rate levels and their merge into the sensor
// manager's requests, channel handles, the memory a client hands over (good
// and bad), the ring's layout, the drop of events while a request holds the
// channels' lock, and a reader in another process following the ring.
#include <cutils/ashmem.h>
#include <cutils/native_handle.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DirectChannelManager.h"
#include "DirectReportReader.h"
#include "direct_support.h"
#include "LockfreeBuffer.h"
#include "kv/logcapture.h"
#include "listed_sensor.h"
#include "sim_fixture.h"

namespace {

constexpr int kNativeModule = 15;
constexpr int kAcc = 0, kMag = 1, kGyro = 3, kUncalMag = 13;

sensors_event_t accelerometerEvent(int k) {
  sensors_event_t e{};
  e.version = sizeof e;
  e.sensor = kAcc;  // an id: the poll context makes it a handle
  e.type = SENSOR_TYPE_ACCELEROMETER;
  e.timestamp = k;
  e.data[0] = static_cast<float>(k);
  e.data[1] = static_cast<float>(2 * k);
  e.data[2] = static_cast<float>(3 * k);
  return e;
}

// Fakes in every driver slot, a manager with the accelerometer, magnetometer
// and gyroscope listed, and the channels' manager.
class Direct : public FakeContextTest {
 protected:
  void SetUp() override {
    FakeContextTest::SetUp();
    manager_ = SensorManager::getInstance();
    native_ = manager_->createSensorConnection(kNativeModule);
    manager_->setNativeConnection(native_);
    manager_->setSensorContext(context_);
    // The uncalibrated magnetometer stays unlisted: the manager refuses it.
    const sensor_t list[] = {listedSensor(kAcc, SENSOR_TYPE_ACCELEROMETER),
                             listedSensor(kMag, SENSOR_TYPE_MAGNETIC_FIELD),
                             listedSensor(kGyro, SENSOR_TYPE_GYROSCOPE)};
    manager_->addSensorsList(list, 3);
    direct_ = DirectChannelManager::getInstance();
    takeCalls();
  }
  void TearDown() override {
    // The module's close order: the channels' manager first.
    DirectChannelManager::destroyInstance();
    manager_->removeSensorConnection(native_);
    FakeContextTest::TearDown();
    destroyDriverSingletons();
  }

  // What the manager asked of the physical drivers since the last call.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> all;
    for (FakeDriver* fake : fakes_.drivers) {
      if (!fake) continue;
      for (const std::string& c : fake->takeCalls()) all.push_back(c);
    }
    return all;
  }
  int add(const Region& region) {
    const sensors_direct_mem_t mem = region.mem();
    return direct_->addDirectChannel(&mem);
  }

  SensorManager* manager_ = nullptr;
  SensorConnection* native_ = nullptr;
  DirectChannelManager* direct_ = nullptr;
};

// --- rate levels and merging ------------------------------------------------------

TEST_F(Direct, RateLevelsBecomePeriods) {
  struct Case {
    int sensor, level;
    int64_t period;
  } cases[] = {
      {kAcc, 1, 20000000},       {kAcc, 2, 2500000},        {kAcc, 3, 2500000},
      {kGyro, 2, 2500000},       {15, 3, 2500000},          {kMag, 1, 20000000},
      {kMag, 2, 20000000},       {kUncalMag, 3, 20000000},  {kAcc, 0, INT64_MAX},
      {kAcc, 4, INT64_MAX},      {4, 1, INT64_MAX},         {-1, 2, INT64_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.period, direct_->rateLevelToDeviceSamplingPeriodNs(c.sensor, c.level))
        << c.sensor << " at " << c.level;
}

struct Step {
  const char* op;  // "config" or "remove"
  int sensor, channel, level;
  int result;
  std::vector<std::string> calls;  // what reached the drivers
  int applied;                     // the sensor's applied level afterwards, -1 none
};
struct Merge {
  const char* name;
  std::vector<Step> steps;
};

const Merge kMerges[] = {
    {"VeryFastIsKeptAsFastAndRepeatsCostNothing",
     {{"config", kAcc, 1, 3, 1, {"batch 0 0 2500000 0", "enable 0 1"}, 2},
      {"config", kAcc, 1, 3, 1, {}, 2},
      {"config", kAcc, 1, 1, 1, {"batch 0 0 20000000 0"}, 1},
      {"config", kAcc, 1, 0, 0, {"enable 0 0"}, -1}}},
    {"MagnetometersAreNeverAskedUnder20ms",
     {{"config", kMag, 1, 2, 2, {"batch 1 0 20000000 0", "enable 1 1"}, 2},
      {"config", kMag, 1, 1, 2, {}, 1}}},
    {"AnotherChannelAtTheSameLevelKeepsTheSensor",
     {{"config", kAcc, 1, 2, 1, {"batch 0 0 2500000 0", "enable 0 1"}, 2},
      {"config", kAcc, 2, 2, 1, {}, 2},
      {"config", kAcc, 1, 0, 0, {}, 2},
      {"config", kAcc, 2, 0, 0, {"enable 0 0"}, -1}}},
    {"StopAllStopsEverySensorOfTheChannel",
     {{"config", kAcc, 1, 1, 1, {"batch 0 0 20000000 0", "enable 0 1"}, 1},
      {"config", kGyro, 1, 1, 4, {"batch 3 0 20000000 0", "enable 3 1"}, 1},
      {"config", -1, 1, 1, -22, {}, -1},
      {"config", -1, 1, 0, 0, {"enable 0 0", "enable 3 0"}, -1}}},
    {"RefusedRequestsChangeNothing",
     {{"config", 4, 1, 1, -22, {}, -1},
      {"config", kAcc, 9, 1, -22, {}, -1},
      {"config", kAcc, 1, -1, -22, {}, -1},
      {"config", kAcc, 1, INT_MIN, -22, {}, -1}}},
    // Above very fast is no fault: it is served as fast, as very fast is.
    {"ALevelAboveVeryFastIsServedAsFast",
     {{"config", kAcc, 1, 4, 1, {"batch 0 0 2500000 0", "enable 0 1"}, 2},
      {"config", kGyro, 1, INT_MAX, 4, {"batch 3 0 2500000 0", "enable 3 1"}, 2},
      {"config", kAcc, 1, 1, 1, {"batch 0 0 20000000 0"}, 1}}},
    {"ADepartingChannelLowersTheSensorToTheLevelsLeft",
     {{"config", kAcc, 1, 2, 1, {"batch 0 0 2500000 0", "enable 0 1"}, 2},
      {"config", kAcc, 2, 1, 1, {}, 2},
      {"remove", kAcc, 1, 0, 0, {"batch 0 0 20000000 0"}, 1},
      {"remove", kAcc, 2, 0, 0, {"enable 0 0"}, -1}}},
    // The manager has no entry for it: its refusal leaves no request behind,
    // so the same request is tried again rather than reported as in force.
    {"ARequestTheSensorManagerRefusesIsNotKept",
     {{"config", kUncalMag, 1, 1, -1, {}, -1},
      {"config", kUncalMag, 1, 1, -1, {}, -1}}},
};

class DirectMerge : public Direct, public ::testing::WithParamInterface<Merge> {};

TEST_P(DirectMerge, RequestsReachTheSensorManagerAsTheRulesSay) {
  Region one(4096), two(4096);
  ASSERT_EQ(1, add(one));
  ASSERT_EQ(2, add(two));
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.sensor) + " on " +
                 std::to_string(s.channel) + " at " + std::to_string(s.level));
    const int r = !strcmp(s.op, "config") ? direct_->configDirectReport(s.sensor, s.channel, s.level)
                                          : direct_->removeDirectChannel(s.channel);
    EXPECT_EQ(s.result, r);
    EXPECT_EQ(s.calls, takeCalls());
    if (s.sensor >= 0) {
      EXPECT_EQ(s.applied, direct_->appliedLevel(s.sensor));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, DirectMerge, ::testing::ValuesIn(kMerges),
                         [](const ::testing::TestParamInfo<Merge>& info) {
                           return std::string(info.param.name);
                         });

// The module's own list: the accelerometer's 5 ms minimum wins over fast.
TEST(DirectDefaultList, FastIsClampedToTheAccelerometersMinimum) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  ASSERT_TRUE(handset) << error;
  FakeDrivers fakes;
  sensors_poll_context_t* context = sensors_poll_context_t::getInstance();
  SensorManager* manager = SensorManager::getInstance();
  manager->setSensorContext(context);
  const sensor_t* list;
  size_t n = SensorList::getInstance()->getSensorList(&list);
  manager->addSensorsList(list, n);
  DirectChannelManager* direct = DirectChannelManager::getInstance();
  Region region(4096);
  const sensors_direct_mem_t mem = region.mem();
  ASSERT_EQ(1, direct->addDirectChannel(&mem));
  fakes[0]->takeCalls();
  EXPECT_EQ(1, direct->configDirectReport(kAcc, 1, SENSOR_DIRECT_RATE_FAST));
  EXPECT_EQ((std::vector<std::string>{"batch 0 0 5000000 0", "enable 0 1"}), fakes[0]->takeCalls());
  // Unlisted here: the magnetometer is refused by the sensor manager.
  EXPECT_EQ(-1, direct->configDirectReport(kMag, 1, SENSOR_DIRECT_RATE_NORMAL));
  DirectChannelManager::destroyInstance();
  delete sensors_poll_context_t::contextInstance;
  destroyDriverSingletons();
  SensorList::destroyInstance();
}

// --- channels -----------------------------------------------------------------

TEST_F(Direct, HandlesAreNeverReused) {
  Region a(1024), bad(1024, 2048), b(1024), c(1024), d(1024);
  EXPECT_EQ(1, add(a));
  EXPECT_EQ(-22, add(bad)) << "a failed channel takes no handle";
  EXPECT_EQ(2, add(b));
  EXPECT_EQ(0, direct_->removeDirectChannel(2));
  EXPECT_EQ(3, add(c));
  EXPECT_EQ(4, add(d));
  EXPECT_EQ(-22, direct_->configDirectReport(kAcc, 2, 1)) << "a removed channel is gone";
}

// Memory a client may get wrong: each is refused with the error, the channel
// is not kept, and the module neither crashes nor writes outside the region.
TEST_F(Direct, BadMemoryIsRefused) {
  kv::LogCapture log;
  struct Case {
    const char* name;
    std::function<int(DirectChannelManager*)> add;
    int error;
    const char* logged;  // null: nothing logged
  };
  const Case cases[] = {
      {"a region smaller than its declared size",
       [](DirectChannelManager* direct) {
         Region r(1000, 2000);
         const sensors_direct_mem_t mem = r.mem();
         return direct->addDirectChannel(&mem);
       },
       -22, "Direct channel object(type:1) has error -22 upon init"},
      {"a closed descriptor",
       [](DirectChannelManager* direct) {
         native_handle_t* h = native_handle_create(1, 0);
         int fd = ashmem_create_region("closed", 1000);
         close(fd);
         h->data[0] = fd;
         const sensors_direct_mem_t mem{1, 1, 1000, h};
         int r = direct->addDirectChannel(&mem);
         native_handle_delete(h);
         return r;
       },
       -22, "Direct channel object(type:1) has error -22 upon init"},
      {"a descriptor that is no shared memory",
       [](DirectChannelManager* direct) {
         int p[2];
         if (pipe(p) != 0) return 0;
         native_handle_t* h = native_handle_create(1, 0);
         h->data[0] = p[0];
         const sensors_direct_mem_t mem{1, 1, 1000, h};
         int r = direct->addDirectChannel(&mem);
         native_handle_delete(h);
         close(p[1]);
         return r;
       },
       -22, "Direct channel object(type:1) has error -22 upon init"},
      {"a handle without descriptors",
       [](DirectChannelManager* direct) {
         native_handle_t* h = native_handle_create(0, 1);
         h->data[0] = 42;
         const sensors_direct_mem_t mem{1, 1, 1000, h};
         int r = direct->addDirectChannel(&mem);
         native_handle_delete(h);
         return r;
       },
       -22, "Direct channel object(type:1) has error -22 upon init"},
      {"no handle",
       [](DirectChannelManager* direct) {
         const sensors_direct_mem_t mem{1, 1, 1000, nullptr};
         return direct->addDirectChannel(&mem);
       },
       -22, "Direct channel object(type:1) has error -22 upon init"},
      {"an unknown memory type",
       [](DirectChannelManager* direct) {
         Region r(1000);
         const sensors_direct_mem_t mem = r.mem(3);
         return direct->addDirectChannel(&mem);
       },
       -38, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EXPECT_EQ(c.error, c.add(direct_));
    if (c.logged) {
      EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, "DirectChannelManager", c.logged));
    } else {
      EXPECT_EQ(0u, log.count("upon init"));
    }
  }
  Region good(1000);
  EXPECT_EQ(1, add(good)) << "none of them used up a handle";
}

// Two channels over one region would interleave their rings in the same
// slots: the second registration is refused.
TEST_F(Direct, TheSameRegionCannotBeRegisteredTwice) {
  Region region(2048);
  ASSERT_EQ(1, add(region));
  native_handle_t* again = native_handle_create(1, 0);
  again->data[0] = dup(region.fd);
  const sensors_direct_mem_t mem{1, 1, region.size, again};
  EXPECT_EQ(-22, direct_->addDirectChannel(&mem));
  close(again->data[0]);
  native_handle_delete(again);
}

TEST_F(Direct, RemovingAChannelStopsItsSensorsAndSaysSo) {
  kv::LogCapture log;
  Region one(4096), two(4096);
  ASSERT_EQ(1, add(one));
  ASSERT_EQ(2, add(two));
  ASSERT_EQ(4, direct_->configDirectReport(kGyro, 1, 1));
  ASSERT_EQ(1, direct_->configDirectReport(kAcc, 1, 2));
  takeCalls();
  EXPECT_EQ(0, direct_->removeDirectChannel(1));
  EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, "DirectChannelManager",
                           "Removing channel 1 when sensors (0,3,) are not stopped."));
  EXPECT_EQ((std::vector<std::string>{"enable 0 0", "enable 3 0"}), takeCalls());
  log.clear();
  EXPECT_EQ(0, direct_->removeDirectChannel(2));
  EXPECT_EQ(0, direct_->removeDirectChannel(7)) << "an unknown channel";
  EXPECT_EQ(0u, log.count("Removing channel"));
}

// Sensors that channels still ask for are switched off when the channels'
// manager goes (module close), not left running for nobody.
TEST_F(Direct, DestroyingTheManagerSwitchesItsSensorsOff) {
  Region region(4096);
  ASSERT_EQ(1, add(region));
  ASSERT_EQ(1, direct_->configDirectReport(kAcc, 1, 1));
  ASSERT_EQ(2, direct_->configDirectReport(kMag, 1, 1));
  takeCalls();
  DirectChannelManager::destroyInstance();
  EXPECT_EQ((std::vector<std::string>{"enable 0 0", "enable 1 0"}), takeCalls());
  EXPECT_EQ(nullptr, DirectChannelManager::peekInstance());
  // Its memory is given back zeroed.
  void* view = mmap(nullptr, region.size, PROT_READ, MAP_SHARED, region.fd, 0);
  ASSERT_NE(MAP_FAILED, view);
  EXPECT_EQ(0, static_cast<const unsigned char*>(view)[12]);
  munmap(view, region.size);
}

// --- the ring -------------------------------------------------------------------

TEST(LockfreeBuffer, SlotsCountersAndTheTailLeftZero) {
  struct Case {
    size_t bytes;
    size_t capacity;
  } cases[] = {{1000, 9}, {104, 1}, {103, 0}, {0, 0}, {1040, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<unsigned char> memory(c.bytes + 16, 0xAB);  // 16 guard bytes
    {
      LockfreeBuffer buffer(memory.data(), c.bytes);
      EXPECT_EQ(c.capacity, buffer.capacity());
      for (size_t k = 0; k < c.bytes; ++k) ASSERT_EQ(0, memory[k]) << "zeroed at " << k;
      for (int k = 1; k <= 10; ++k) {
        sensors_event_t e = accelerometerEvent(k);
        e.sensor = 1;
        e.reserved0 = 777;  // the counter replaces it
        e.flags = 0x55;
        buffer.write(&e, 1);
      }
      for (size_t slot = 0; slot < c.capacity; ++slot) {
        sensors_event_t s;
        memcpy(&s, memory.data() + slot * 104, sizeof s);
        // Ten events in a ring of capacity: slot k last held event
        // k + 1 + capacity * m, the largest such not above 10.
        int k = static_cast<int>(slot) + 1;
        while (k + static_cast<int>(c.capacity) <= 10) k += static_cast<int>(c.capacity);
        EXPECT_EQ(k, s.reserved0) << slot;
        EXPECT_EQ(static_cast<int>(sizeof s), s.version);
        EXPECT_EQ(1, s.sensor);
        EXPECT_EQ(SENSOR_TYPE_ACCELEROMETER, s.type);
        EXPECT_EQ(k, s.timestamp);
        EXPECT_EQ(3.0f * k, s.data[2]);
        EXPECT_EQ(0x55u, s.flags);
      }
      for (size_t k = c.capacity * 104; k < c.bytes; ++k) ASSERT_EQ(0, memory[k]) << k;
    }
    for (size_t k = 0; k < c.bytes; ++k) ASSERT_EQ(0, memory[k]) << "zeroed again at " << k;
    for (size_t k = c.bytes; k < memory.size(); ++k) ASSERT_EQ(0xAB, memory[k]) << "outside";
  }
}

// The reader's rules on a ring of four: events in order while it keeps up;
// a whole ring behind, the oldest slot may be half rewritten, so it waits for
// the writer and counts the lap lost instead of trusting it.
TEST(DirectReportReader, FollowsTheRingAndNeverTrustsALappedSlot) {
  std::vector<unsigned char> memory(4 * 104);
  LockfreeBuffer ring(memory.data(), memory.size());
  DirectReportReader reader(memory.data(), memory.size());
  auto write = [&](int from, int to) {
    for (int k = from; k <= to; ++k) {
      const sensors_event_t e = accelerometerEvent(k);
      ring.write(&e, 1);
    }
  };
  sensors_event_t e;
  EXPECT_FALSE(reader.next(&e)) << "nothing written yet";
  write(1, 3);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(reader.next(&e));
    EXPECT_EQ(k, e.timestamp);
  }
  EXPECT_FALSE(reader.next(&e));
  write(4, 7);  // the reader is a whole ring behind: slot 3 then 0 hold 4..7
  EXPECT_FALSE(reader.next(&e)) << "event 4's slot may be being rewritten";
  write(8, 8);
  ASSERT_TRUE(reader.next(&e));
  EXPECT_EQ(8, e.timestamp) << "it resumes at the writer's newest lap";
  EXPECT_EQ(4u, reader.lost());
  EXPECT_EQ(4u, reader.received());
}

// While a request holds the channels' lock, the polling thread does not wait:
// the events it hands over then are missing from every channel.
TEST_F(Direct, EventsArriveWhileARequestIsConfiguredAreDropped) {
  Region region(4096);
  ASSERT_EQ(1, add(region));
  ASSERT_EQ(1, direct_->configDirectReport(kAcc, 1, 1));
  void* view = mmap(nullptr, region.size, PROT_READ, MAP_SHARED, region.fd, 0);
  ASSERT_NE(MAP_FAILED, view);
  DirectReportReader reader(view, region.size);

  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  fakes_[2]->onCall = [&](const std::string& call) {
    if (call.rfind("batch 3", 0) == 0) {
      inside.set_value();
      released.wait();
    }
  };
  std::thread request([&] { direct_->configDirectReport(kGyro, 1, 1); });
  inside.get_future().wait();
  sensors_event_t e = accelerometerEvent(1);
  e.sensor = kAcc + 1;
  direct_->sendDirectReportEvent(&e, 1);
  sensors_event_t got;
  EXPECT_FALSE(reader.next(&got)) << "dropped, not waited for";
  release.set_value();
  request.join();
  fakes_[2]->onCall = nullptr;
  direct_->sendDirectReportEvent(&e, 1);
  ASSERT_TRUE(reader.next(&got)) << "written once the lock is free";
  EXPECT_EQ(1, got.reserved0) << "the dropped event took no counter";
  EXPECT_EQ(1u, reader.received());
  munmap(view, region.size);
}

// A reader in another process follows the ring while the polling thread
// writes it: every event arrives whole, with consecutive counters.
TEST_F(Direct, AReaderInAnotherProcessSeesEveryEventWhole) {
  constexpr int kEvents = 3000;
  Region region(104 * 512);
  ASSERT_EQ(1, add(region));
  ASSERT_EQ(1, direct_->configDirectReport(kAcc, 1, 2));
  ReaderProgress progress;
  ASSERT_TRUE(progress.valid());
  const pid_t child = forkReader(
      region.fd, region.size, kEvents,
      [](const sensors_event_t& e) {
        const float k = e.data[0];
        return e.sensor == kAcc + 1 && e.type == SENSOR_TYPE_ACCELEROMETER && e.timestamp == k &&
               e.data[1] == 2 * k && e.data[2] == 3 * k && e.reserved0 == static_cast<int32_t>(k);
      },
      &progress);
  ASSERT_GT(child, 0);
  std::thread poller([&] {
    sensors_event_t buffer[16];
    while (true) {
      int n = manager_->pollEvent(buffer, 16);
      bool stop = false;
      for (int i = 0; i < n; ++i) stop = stop || buffer[i].type == SENSOR_TYPE_META_DATA;
      if (stop) return;
    }
  });
  // Events go in no faster than the reader takes them: at most half the
  // 512-slot ring is unread, however the two processes are scheduled.
  for (int k = 1; k <= kEvents; ++k) {
    if (!progress.waitForRoom(child, k - 1, 256)) {
      ADD_FAILURE() << "the reader stopped taking events after " << k - 1;
      break;
    }
    fakes_[0]->pushEvent(accelerometerEvent(k));
  }
  const int exit = readerExit(child);
  fakes_[0]->push(kAcc, 1, SENSOR_TYPE_META_DATA);  // ends the poller
  poller.join();
  EXPECT_EQ(kReaderOk, exit) << "10 map, 11 timeout, 12 torn event, 13 events lost";
}

// The polling thread writes into the channels while another thread adds,
// configures and removes them (TSan watches the locks: channels' lock first,
// the sensor manager's second, and the polling thread only tries the
// first). At the end nothing is left asked for.
TEST_F(Direct, ChannelsComeAndGoWhileEventsAreDelivered) {
  std::atomic<bool> feeding{true};
  std::thread poller([&] {
    sensors_event_t buffer[16];
    while (true) {
      int n = manager_->pollEvent(buffer, 16);
      for (int i = 0; i < n; ++i)
        if (buffer[i].type == SENSOR_TYPE_META_DATA) return;
    }
  });
  std::thread feeder([&] {
    for (int k = 1; feeding; ++k) {
      fakes_[0]->pushEvent(accelerometerEvent(k));
      sensors_event_t gyro = accelerometerEvent(k);
      gyro.sensor = kGyro;
      gyro.type = SENSOR_TYPE_GYROSCOPE;
      fakes_[2]->pushEvent(gyro);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  auto configurator = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      Region region(104 * (1 + i % 7));
      const sensors_direct_mem_t mem = region.mem();
      const int channel = direct_->addDirectChannel(&mem);
      if (channel <= 0) continue;
      direct_->configDirectReport(kAcc, channel, 1 + i % 3);
      direct_->configDirectReport(kGyro, channel, 1 + (i + 1) % 3);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (i % 2) direct_->configDirectReport(-1, channel, 0);
      direct_->removeDirectChannel(channel);
    }
  };
  std::thread a(configurator, 60), b(configurator, 60);
  a.join();
  b.join();
  feeding = false;
  feeder.join();
  fakes_[0]->push(kAcc, 1, SENSOR_TYPE_META_DATA);  // ends the poller
  poller.join();
  EXPECT_EQ(-1, direct_->appliedLevel(kAcc));
  EXPECT_EQ(-1, direct_->appliedLevel(kGyro));
  SensorManager::BatchParams best;
  ASSERT_TRUE(manager_->bestBatchParams(kAcc, &best));
  EXPECT_EQ(-1, best.batchDelay) << "no request left with the sensor manager";
}

}  // namespace
