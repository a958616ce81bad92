// The AP fusion driver and the virtual gyroscope, reached through the poll
// context and a sensor manager whose list the test supplies: how they request
// the physical sensors, what they forward from the magnetometer library, the
// uncalibrated reports, flush answers, and the orientation against a simulated
// handset's true heading.
#include <gtest/gtest.h>
#include <math.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ApFusionSensor.h"
#include "FusedSensors.h"
#include "SoftwareSensor.h"
#include "custom_library.h"
#include "fake_fusionfake.h"
#include "kv/logcapture.h"
#include "listed_sensor.h"
#include "sim/handset_motion.h"
#include "sim/sensor_lists.h"
#include "sim/sensor_record.h"
#include "sim_fixture.h"

namespace {

constexpr int kNativeModule = 15;
constexpr int64_t kMs = 1000000;
constexpr int kAcc = 0, kMag = 1, kGyro = 3;

// The physical inputs with their rate limits, and every fused sensor without
// limits.
std::vector<sensor_t> suppliedList() {
  std::vector<sensor_t> list = {listedSensor(kAcc, SENSOR_TYPE_ACCELEROMETER, 5000, 200000),
                                listedSensor(kMag, SENSOR_TYPE_MAGNETIC_FIELD, 20000, 200000),
                                listedSensor(kGyro, SENSOR_TYPE_GYROSCOPE, 5000, 200000)};
  for (int i = 0; i < kFusedSensorCount; ++i)
    list.push_back(listedSensor(fusedSensors()[i].id, fusedSensors()[i].type, 0, 0));
  return list;
}

sensors_event_t sample(int sensorId, int64_t timestamp, float x, float y, float z) {
  sensors_event_t e{};
  e.version = sizeof e;
  e.sensor = sensorId;  // drivers give ids; the poll context turns them into handles
  e.type = sensorId == kAcc ? SENSOR_TYPE_ACCELEROMETER
           : sensorId == kMag ? SENSOR_TYPE_MAGNETIC_FIELD
                              : SENSOR_TYPE_GYROSCOPE;
  e.timestamp = timestamp;
  e.data[0] = x;
  e.data[1] = y;
  e.data[2] = z;
  e.acceleration.status = 3;
  return e;
}

using Events = std::vector<sensors_event_t>;

bool isFlushAnswer(const sensors_event_t& e, int sensorId) {
  return e.type == SENSOR_TYPE_META_DATA && e.meta_data.what == META_DATA_FLUSH_COMPLETE &&
         e.meta_data.sensor == sensorId + 1;
}
bool isDataOf(const sensors_event_t& e, int sensorId) {
  return e.type != SENSOR_TYPE_META_DATA && e.sensor == sensorId + 1;
}
size_t countOf(const Events& events, const std::function<bool(const sensors_event_t&)>& pred) {
  size_t n = 0;
  for (const sensors_event_t& e : events) n += pred(e) ? 1 : 0;
  return n;
}

// The framework's polling thread: keeps what the module hands the framework.
class PollThread {
 public:
  PollThread(SensorManager* manager, sensors_poll_context_t* context)
      : manager_(manager), context_(context), thread_([this] { run(); }) {}
  ~PollThread() { stop(); }

  // Ends the thread; a flush request wakes the poll.
  void stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    context_->flush(2);
    thread_.join();
  }
  bool waitFor(const std::function<bool(const Events&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, timeout, [&] { return done(events_); });
  }
  Events events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }

 private:
  void run() {
    sensors_event_t buffer[32];
    while (!stop_) {
      int n = manager_->pollEvent(buffer, 32);
      std::lock_guard<std::mutex> lock(lock_);
      events_.insert(events_.end(), buffer, buffer + n);
      changed_.notify_all();
    }
  }

  SensorManager* manager_;
  sensors_poll_context_t* context_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  Events events_;
  std::thread thread_;
};

class Fusion : public SimulatedKernelTest {
 protected:
  // Opens the module's objects as the module does, on a handset with a
  // gyroscope chip or with "virtual_gyro", the magnetometer library `magLib`,
  // and fakes in `fakeSlots`.
  void open(bool hwGyro, const char* magLib, std::initializer_list<int> fakeSlots) {
    if (!hwGyro) {
      custom_.reset(new CustomLibrary(nullptr));
      ASSERT_TRUE(custom_->loaded());
      ASSERT_TRUE(kv::sim::nameGyroscope(*sim_, kv::sim::kVirtualGyroName));
    }
    ASSERT_TRUE(sim_->setMagLibInfo(magLib, 1, 0x4d));
    fakes_.reset(new FakeDrivers(fakeSlots));
    ASSERT_EQ(hwGyro, SensorList::getInstance()->hwGyroSupported());
    context_ = sensors_poll_context_t::getInstance();
    manager_ = SensorManager::getInstance();
    native_ = manager_->createSensorConnection(kNativeModule);
    manager_->setNativeConnection(native_);
    manager_->setSensorContext(context_);
    std::vector<sensor_t> list = suppliedList();
    manager_->addSensorsList(list.data(), list.size());
    for (FakeDriver* fake : fakes_->drivers)
      if (fake) fake->takeCalls();
  }
  void TearDown() override {
    poll_.reset();
    delete sensors_poll_context_t::contextInstance;
    if (manager_) manager_->removeSensorConnection(native_);
    fakes_.reset();
    SimulatedKernelTest::TearDown();
    custom_.reset();
  }

  ApFusionSensor& fusion() { return *static_cast<ApFusionSensor*>(context_->mDrivers[12]); }
  FakeDriver& fake(int slot) { return *fakes_->drivers[slot]; }
  void startPolling() { poll_.reset(new PollThread(manager_, context_)); }
  // What the framework asks of a sensor, as the native client would.
  void request(int sensorId, int64_t period) {
    ASSERT_EQ(0, manager_->batch(native_, sensorId, period, 0)) << sensorId;
    ASSERT_EQ(0, manager_->activate(native_, sensorId, true)) << sensorId;
  }
  // The period the manager asks of a sensor; -1 when nobody asks.
  int64_t requestedPeriod(int sensorId) {
    SensorManager::BatchParams best;
    return manager_->bestBatchParams(sensorId, &best) ? best.batchDelay : -2;
  }
  int64_t requestedLatency(int sensorId) {
    SensorManager::BatchParams best;
    return manager_->bestBatchParams(sensorId, &best) ? best.batchTimeout : -2;
  }

  std::unique_ptr<CustomLibrary> custom_;
  std::unique_ptr<FakeDrivers> fakes_;
  std::unique_ptr<PollThread> poll_;
  sensors_poll_context_t* context_ = nullptr;
  SensorManager* manager_ = nullptr;
  SensorConnection* native_ = nullptr;
};

// Whether a fake physical driver is switched on, from its last enable.
bool isOn(FakeDriver& driver, int sensorId, std::vector<std::string>* history) {
  std::vector<std::string> calls = driver.takeCalls();
  history->insert(history->end(), calls.begin(), calls.end());
  const std::string on = "enable " + std::to_string(sensorId) + " 1";
  const std::string off = "enable " + std::to_string(sensorId) + " 0";
  bool state = false;
  for (const std::string& call : *history) {
    if (call == on) state = true;
    if (call == off) state = false;
  }
  return state;
}

// --- arbitration --------------------------------------------------------------

struct Step {
  const char* op;  // "batch", "enable", "disable"
  int id;
  int64_t period, latency;
  // After the step: the period asked of each physical sensor (-1: none) and
  // the accelerometer's latency.
  int64_t acc, accLatency, mag, gyro;
};
struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

constexpr int64_t kNone = -1;
constexpr int64_t k200 = 200 * kMs;

const Sequence kSequences[] = {
    {"OrientationWithoutABatchAsksTheSlowestRates",
     {{"enable", 2, 0, 0, k200, k200, k200, kNone},
      {"disable", 2, 0, 0, kNone, kNone, kNone, kNone}}},
    {"GravityLowersTheRatesAndTheyStayUntilOrientationLeaves",
     {{"batch", 2, 100 * kMs, 0, kNone, kNone, kNone, kNone},
      {"enable", 2, 0, 0, 100 * kMs, 0, 100 * kMs, kNone},
      {"batch", 8, 2 * kMs, 0, 100 * kMs, 0, 100 * kMs, kNone},
      {"enable", 8, 0, 0, 5 * kMs, 0, 20 * kMs, kNone},
      {"disable", 8, 0, 0, 5 * kMs, 0, 20 * kMs, kNone},
      {"disable", 2, 0, 0, kNone, kNone, kNone, kNone}}},
    {"ABatchOfAnEnabledSensorReachesItsInputs",
     {{"enable", 9, 0, 0, k200, k200, k200, kNone},
      {"batch", 9, 40 * kMs, 10 * kMs, 40 * kMs, 10 * kMs, 40 * kMs, kNone}}},
    {"UncalibratedMagnetometerDrawsOnlyTheMagnetometer",
     {{"batch", 13, 50 * kMs, 0, kNone, kNone, kNone, kNone},
      {"enable", 13, 0, 0, kNone, kNone, 50 * kMs, kNone},
      {"disable", 13, 0, 0, kNone, kNone, kNone, kNone}}},
    {"UncalibratedGyroscopeDrawsOnlyTheGyroscope",
     {{"batch", 15, 10 * kMs, 0, kNone, kNone, kNone, kNone},
      {"enable", 15, 0, 0, kNone, kNone, kNone, 10 * kMs},
      {"disable", 15, 0, 0, kNone, kNone, kNone, kNone}}},
    {"UncalibratedAccelerometerDrawsOnlyTheAccelerometer",
     {{"batch", 34, 1 * kMs, 0, kNone, kNone, kNone, kNone},
      {"enable", 34, 0, 0, 5 * kMs, 0, kNone, kNone}}},
    {"ALatencyAboveTheCeilingIsClamped",
     {{"batch", 10, 50 * kMs, 900 * kMs, kNone, kNone, kNone, kNone},
      {"enable", 10, 0, 0, 50 * kMs, k200, 50 * kMs, kNone}}},
    {"ASecondEnableAndAStrayDisableTakeNoInputAway",
     {{"enable", 2, 0, 0, k200, k200, k200, kNone},
      {"enable", 2, 0, 0, k200, k200, k200, kNone},
      {"disable", 14, 0, 0, k200, k200, k200, kNone},
      {"disable", 2, 0, 0, kNone, kNone, kNone, kNone}}},
    {"IdsWithoutOutputStillDrawTheirInputs",
     {{"enable", 57, 0, 0, k200, k200, k200, kNone},
      {"enable", 70, 0, 0, k200, k200, k200, kNone},
      {"disable", 57, 0, 0, k200, k200, k200, kNone},
      {"disable", 70, 0, 0, kNone, kNone, kNone, kNone}}},
};

class FusionArbitration : public Fusion, public ::testing::WithParamInterface<Sequence> {};

TEST_P(FusionArbitration, PhysicalRequestsFollowTheEnabledSensors) {
  open(true, "fusionfake", {0, 1, 2});
  std::vector<std::string> accCalls, magCalls, gyroCalls;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.id));
    int r = !strcmp(s.op, "batch") ? fusion().batch(s.id, 0, s.period, s.latency)
                                   : fusion().enable(s.id, !strcmp(s.op, "enable"));
    EXPECT_EQ(0, r);
    EXPECT_EQ(s.acc, requestedPeriod(kAcc));
    EXPECT_EQ(s.mag, requestedPeriod(kMag));
    EXPECT_EQ(s.gyro, requestedPeriod(kGyro));
    if (s.acc != kNone) {
      EXPECT_EQ(s.accLatency, requestedLatency(kAcc));
    }
    // A physical sensor is on exactly while something asks for it.
    EXPECT_EQ(s.acc != kNone, isOn(fake(0), kAcc, &accCalls));
    EXPECT_EQ(s.mag != kNone, isOn(fake(1), kMag, &magCalls));
    EXPECT_EQ(s.gyro != kNone, isOn(fake(2), kGyro, &gyroCalls));
  }
  // Each input was switched on at most once per stretch of use.
  for (auto* calls : {&accCalls, &magCalls, &gyroCalls}) {
    std::string last;
    for (const std::string& c : *calls) {
      if (c.rfind("enable", 0) != 0) continue;
      EXPECT_NE(last, c) << "the same switch twice in a row";
      last = c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, FusionArbitration, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Fusion, IdsItDoesNotServeAreRefused) {
  kv::LogCapture log;
  open(true, "fusionfake", {0, 1, 2});
  EXPECT_EQ(-1, fusion().enable(5, 1));
  EXPECT_EQ(-1, fusion().batch(5, 0, 20 * kMs, 0));
  EXPECT_EQ(-1, fusion().flush(5));
  EXPECT_EQ(3u, log.count("HandleToIndex err, handle:5, index:-1\n"));
  EXPECT_EQ(kNone, requestedPeriod(kAcc));
}

// An input the manager cannot switch on leaves nothing behind: the other
// input goes off again and the enable reports the failure.
TEST_F(Fusion, AnEnableWhoseInputFailsGivesBackWhatItTook) {
  open(true, "fusionfake", {0, 1, 2});
  fake(1).enableResult = -5;  // the magnetometer's device refuses
  EXPECT_NE(0, fusion().enable(2, 1));
  std::vector<std::string> accCalls;
  EXPECT_FALSE(isOn(fake(0), kAcc, &accCalls));
  EXPECT_EQ(kNone, requestedPeriod(kAcc));
  EXPECT_EQ(0, fusion().useCount(ApFusionSensor::kAcc));
  EXPECT_EQ(0, fusion().useCount(ApFusionSensor::kMag));
  fake(1).enableResult = 0;
  EXPECT_EQ(0, fusion().enable(2, 1)) << "a later enable starts afresh";
  EXPECT_EQ(1, fusion().useCount(ApFusionSensor::kMag));
}

TEST_F(Fusion, VirtualGyroscopeEnabledTwiceSwitchesEachInputOnOnce) {
  open(false, "fusionfake", {0, 1});
  ASSERT_EQ(0, context_->batch(kGyro, 0, 10 * kMs, 0));
  ASSERT_EQ(0, context_->activate(kGyro, 1));
  ASSERT_EQ(0, context_->activate(kGyro, 1));
  EXPECT_EQ(10 * kMs, requestedPeriod(kAcc));
  EXPECT_EQ(20 * kMs, requestedPeriod(kMag)) << "the magnetometer is never asked under 20 ms";
  auto ons = [](FakeDriver& d, int id) {
    std::vector<std::string> calls = d.takeCalls();
    return std::count(calls.begin(), calls.end(), "enable " + std::to_string(id) + " 1");
  };
  EXPECT_EQ(1, ons(fake(0), kAcc));
  EXPECT_EQ(1, ons(fake(1), kMag));
  ASSERT_EQ(0, context_->activate(kGyro, 0));
  EXPECT_EQ(kNone, requestedPeriod(kAcc));
  EXPECT_EQ(kNone, requestedPeriod(kMag));
}

// --- what reaches the framework -----------------------------------------------

struct Forwarded {
  int id;
  int type;
  int getter;
  int values;  // compared values; orientation, gravity and linear acceleration carry a status
};
const Forwarded kForwarded[] = {
    {2, SENSOR_TYPE_ORIENTATION, FUSIONFAKE_ORIENTATION, 3},
    {14, SENSOR_TYPE_GAME_ROTATION_VECTOR, FUSIONFAKE_GAME_ROTATION_VECTOR, 4},
    {19, SENSOR_TYPE_GEOMAGNETIC_ROTATION_VECTOR, FUSIONFAKE_GEOMAGNETIC, 4},
    {10, SENSOR_TYPE_ROTATION_VECTOR, FUSIONFAKE_ROTATION_VECTOR, 4},
    {9, SENSOR_TYPE_LINEAR_ACCELERATION, FUSIONFAKE_LINEAR_ACCEL, 3},
    {8, SENSOR_TYPE_GRAVITY, FUSIONFAKE_GRAVITY, 3},
    {kGyro, SENSOR_TYPE_GYROSCOPE, FUSIONFAKE_VIRTUAL_GYRO, 3},  // the virtual gyroscope
};

// Every fused sensor, and the virtual gyroscope, hands on exactly what the
// library's getter returned, once per accelerometer sample.
TEST_F(Fusion, EachFusedSensorForwardsItsGetter) {
  open(false, "fusionfake", {0, 1});
  for (const Forwarded& f : kForwarded) request(f.id, 20 * kMs);
  startPolling();
  fake(0).pushEvent(sample(kAcc, 777, 0, 0, 9.8f));
  ASSERT_TRUE(poll_->waitFor([](const Events& events) {
    for (const Forwarded& f : kForwarded)
      if (countOf(events, [&](const sensors_event_t& e) { return isDataOf(e, f.id); }) == 0)
        return false;
    return true;
  })) << "an event of every sensor";
  const Events events = poll_->events();
  for (const Forwarded& f : kForwarded) {
    SCOPED_TRACE(f.id);
    ASSERT_EQ(1u, countOf(events, [&](const sensors_event_t& e) { return isDataOf(e, f.id); }));
    const sensors_event_t& e =
        *std::find_if(events.begin(), events.end(), [&](const sensors_event_t& x) { return isDataOf(x, f.id); });
    sensorData want;
    fusionfake_expected(f.getter, &want);
    EXPECT_EQ(f.type, e.type);
    EXPECT_EQ(want.timestamp, e.timestamp);
    for (int i = 0; i < f.values; ++i) EXPECT_FLOAT_EQ(want.data[i], e.data[i]) << i;
    if (f.values == 3) {
      EXPECT_EQ(want.status, e.orientation.status);
    }
  }
}

using BiasGetter = int (SensorCalibration::*)(sensorData*);
struct Uncalibrated {
  int id;
  int type;
  int inputId;
  BiasGetter bias;
};
const Uncalibrated kUncalibrated[] = {
    {34, SENSOR_TYPE_ACCELEROMETER_UNCALIBRATED, kAcc, &SensorCalibration::accGetCalibration},
    {13, SENSOR_TYPE_MAGNETIC_FIELD_UNCALIBRATED, kMag, &SensorCalibration::magGetCalibration},
    {15, SENSOR_TYPE_GYROSCOPE_UNCALIBRATED, kGyro, &SensorCalibration::gyroGetCalibration},
};

// data[0..2] is the calibrated sample plus the bias in force, data[3..5] the
// bias. The poll context routes the uncalibrated accelerometer to the
// co-processor's fusion driver (and the uncalibrated gyroscope too, on a
// handset with a gyroscope chip), so the driver is driven as the manager
// drives it: samples through setEvent, events from readEvents.
TEST_F(Fusion, UncalibratedReportsCarryTheBias) {
  open(true, "fusionfake", {0, 1, 2});
  SensorCalibration* calibration = SensorCalibration::getInstance();
  sensorData accBias{};
  accBias.data[0] = 0.125f;
  accBias.data[1] = -0.25f;
  accBias.data[2] = 0.5f;
  calibration->accSetCalibration(&accBias);
  // The gyroscope learns its bias while it lies still.
  for (int k = 1; k <= 300; ++k) {
    sensorData still{}, calibrated{};
    still.timestamp = k * 10 * kMs;
    still.data[0] = 0.03125f;
    still.data[1] = -0.0625f;
    still.data[2] = 0.046875f;
    calibration->gyroRunCalibration(&still, &calibrated);
  }
  for (const Uncalibrated& u : kUncalibrated) ASSERT_EQ(0, fusion().enable(u.id, 1));
  for (const Uncalibrated& u : kUncalibrated) {
    SCOPED_TRACE(u.id);
    sensors_event_t in = sample(u.inputId, 5000 + u.id, 1.0f + u.id, 2, -3);
    ASSERT_EQ(0, fusion().setEvent(&in));
    sensors_event_t out[8];
    ASSERT_EQ(1, fusion().readEvents(out, 8)) << "only the uncalibrated report";
    sensorData bias{};
    (calibration->*u.bias)(&bias);
    EXPECT_TRUE(bias.data[0] != 0 || bias.data[1] != 0 || bias.data[2] != 0) << "a bias to carry";
    EXPECT_EQ(u.id, out[0].sensor);
    EXPECT_EQ(u.type, out[0].type);
    EXPECT_EQ(in.timestamp, out[0].timestamp);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(in.data[i] + bias.data[i], out[0].data[i], 1e-5) << i;
      EXPECT_NEAR(bias.data[i], out[0].data[3 + i], 1e-5) << i;
    }
  }
  // A disabled entry reports nothing.
  ASSERT_EQ(0, fusion().enable(13, 0));
  sensors_event_t in = sample(kMag, 9000, 1, 2, 3);
  fusion().setEvent(&in);
  EXPECT_FALSE(fusion().pendingEvent());
  sensors_event_t out[8];
  EXPECT_EQ(0, fusion().readEvents(out, 8));
  // The calibration routines are process-wide: the next test starts afresh.
  sensorData zero{};
  calibration->accSetCalibration(&zero);
  calibration->gyroSetTempCaliParameter(&zero);
}

// Each flush is answered once, for the id flushed, whether or not the id
// has events.
TEST_F(Fusion, EveryFlushIsAnsweredOnce) {
  kv::LogCapture log;
  open(false, "fusionfake", {0, 1});
  const int ids[] = {2, 14, 19, 10, 9, 8, 34, 15, 13, 57, 70, kGyro};
  startPolling();
  // The poll context sends a flush of 34 to the co-processor's driver.
  for (int round = 0; round < 2; ++round)
    for (int id : ids) ASSERT_EQ(0, id == 34 ? fusion().flush(id) : manager_->flush(native_, id)) << id;
  auto answers = [](const Events& events, int id) {
    return countOf(events, [id](const sensors_event_t& e) { return isFlushAnswer(e, id); });
  };
  ASSERT_TRUE(poll_->waitFor([&](const Events& events) {
    size_t total = 0;
    for (int id : ids) total += answers(events, id);
    return total >= 2 * std::size(ids);
  }));
  // A second answer to some flush would come with the others: give it time.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Events events = poll_->events();
  for (int id : ids) EXPECT_EQ(2u, answers(events, id)) << id;
  EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, "ApFusion", "orientation flush complete, mFlushCnt:0\n"));
  EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, "ApFusion", "unmag flush complete, mFlushCnt:0\n"));
  EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, "VGyroscope", "flush complete, flushCnt:0\n"));
}

// With the handset's own library only the orientation getter fills its
// record: the other fused sensors and the virtual gyroscope report zeros
// stamped 0.
TEST_F(Fusion, HandsetLibraryFillsOnlyTheOrientation) {
  open(false, "calmodule_vxmR410", {0, 1});
  for (const Forwarded& f : kForwarded) request(f.id, 20 * kMs);
  startPolling();
  for (int i = 0; i < 3; ++i) fake(0).pushEvent(sample(kAcc, 1000 + i, 0, 0, 9.8f));
  ASSERT_TRUE(poll_->waitFor([](const Events& events) {
    return countOf(events, [](const sensors_event_t& e) { return isDataOf(e, 8); }) >= 3;
  }));
  for (const sensors_event_t& e : poll_->events()) {
    if (e.type == SENSOR_TYPE_META_DATA) continue;
    if (e.type == SENSOR_TYPE_ORIENTATION) {
      EXPECT_GE(e.timestamp, 1000);
      continue;
    }
    EXPECT_EQ(0, e.timestamp) << e.type;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0.0f, e.data[i]) << e.type;
  }
}

TEST(FixedPoint, ValuesSaturateInsteadOfOverflowing) {
  struct Case {
    float value;
    int32_t word;
  } cases[] = {
      {1.5f, 1500000}, {-0.25f, -250000}, {2147.0f, 2147000000}, {1e9f, INT32_MAX},
      {-1e9f, INT32_MIN}, {INFINITY, INT32_MAX}, {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.word, SoftwareSensor::toFixedPoint(c.value)) << c.value;
}

// --- concurrency ----------------------------------------------------------------

// The polling thread hands samples to the fusion drivers while request threads
// switch fused sensors on and off, re-batch and flush them. At the end nothing
// is left on.
TEST_F(Fusion, RequestsRaceTheDelivery) {
  open(false, "fusionfake", {0, 1});
  startPolling();
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    for (int64_t t = 1; feeding; ++t) {
      fake(0).pushEvent(sample(kAcc, t, 0, 0, 9.8f));
      fake(1).pushEvent(sample(kMag, t, 0, 20, -40));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const int ids[] = {2, 8, 9, 10, 13, 14, 15, 19, 34, kGyro};
  auto requester = [&](unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 150; ++i) {
      const int id = ids[random() % std::size(ids)];
      switch (random() % 4) {
        case 0: manager_->batch(native_, id, static_cast<int64_t>(random() % 100) * kMs, 0); break;
        case 1: manager_->activate(native_, id, true); break;
        case 2: manager_->activate(native_, id, false); break;
        default: manager_->flush(native_, id); break;
      }
    }
  };
  std::thread a(requester, 1), b(requester, 2);
  a.join();
  b.join();
  for (int id : ids) manager_->activate(native_, id, false);
  feeding = false;
  feeder.join();
  poll_->stop();
  EXPECT_EQ(0, fusion().useCount(ApFusionSensor::kAcc));
  EXPECT_EQ(0, fusion().useCount(ApFusionSensor::kMag));
  EXPECT_EQ(0, fusion().useCount(ApFusionSensor::kGyro));
  EXPECT_EQ(kNone, requestedPeriod(kAcc));
  EXPECT_EQ(kNone, requestedPeriod(kMag));
}

// --- the orientation against the truth ------------------------------------------

struct Scene {
  const char* name;
  bool hwGyro;
  kv::sim::MotionParams motion;
  double seconds;
};

// The handset's library averages the last 50 fields and then the last 8
// headings: on a steady turn its heading is that of the field 24.5 + 3.5
// magnetometer periods earlier (17 degrees behind at 30 deg/s). It pulls
// headings within 10 degrees of a multiple of 45 halfway toward it (at most 5
// degrees off) and reports whole degrees (1); the two sensors' samples are up
// to a period apart (0.6 at 30 deg/s), and a slow runner (an emulated target)
// may deliver a batch of samples late: 9 degrees. Without the lag the turns
// are 19 to 23 degrees off.
constexpr double kMagPeriodS = 0.020;
constexpr double kHeadingLagS = (24.5 + 3.5) * kMagPeriodS;
constexpr double kHeadingToleranceDeg = 9.0;
constexpr double kSettleS = 1.5;  // the averages fill

const Scene kScenes[] = {
    {"FlatAndStillWithAGyroscopeChip", true, kv::sim::flatStill(200.0), 2.5},
    {"FlatAndStillWithTheVirtualGyroscope", false, kv::sim::flatStill(30.0), 2.5},
    {"SteadyTurnWithAGyroscopeChip", true, kv::sim::steadyTurn(30.0, 10.0), 4.5},
    {"SteadyTurnWithTheVirtualGyroscope", false, kv::sim::steadyTurn(-25.0, 10.0), 4.5},
};

class FusionOrientation : public Fusion, public ::testing::WithParamInterface<Scene> {};

TEST_P(FusionOrientation, FollowsTheHandsetsHeading) {
  const Scene& scene = GetParam();
  std::string error;
  ASSERT_TRUE(sim_->addDevice("acc", &error)) << error;
  ASSERT_TRUE(sim_->addDevice("mag", &error)) << error;
  if (scene.hwGyro) {
    ASSERT_TRUE(sim_->addDevice("gyro", &error)) << error;
  }
  open(scene.hwGyro, "calmodule_vxmR410", {});
  auto motion = std::make_shared<const kv::sim::HandsetMotion>(scene.motion);
  const int64_t start = kv::sim::bootTimeNs();
  ASSERT_TRUE(kv::sim::playMotion(*sim_, motion, start));
  startPolling();
  request(2, 20 * kMs);
  ASSERT_TRUE(poll_->waitFor(
      [&](const Events& events) {
        return !events.empty() && events.back().timestamp - start > scene.seconds * 1e9;
      },
      std::chrono::seconds(30)));
  int compared = 0;
  double worst = 0;
  for (const sensors_event_t& e : poll_->events()) {
    if (!isDataOf(e, 2)) continue;
    const double t = static_cast<double>(e.timestamp - start) / 1e9;
    if (t < kSettleS) continue;
    const kv::sim::Attitude truth = motion->attitude(t - kHeadingLagS);
    const double off = fabs(remainder(e.orientation.azimuth - truth.headingDeg, 360.0));
    worst = std::max(worst, off);
    EXPECT_NEAR(0.0, e.orientation.pitch, 1.0);
    EXPECT_NEAR(0.0, e.orientation.roll, 1.0);
    ++compared;
  }
  EXPECT_LE(worst, kHeadingToleranceDeg);
  EXPECT_GT(compared, 20);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FusionOrientation, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
