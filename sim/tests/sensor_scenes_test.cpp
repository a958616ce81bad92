// The scenes of a handset in use: their values over time, called with chosen
// timestamps, then played through the simulator with the devices enabled as
// the sensor module enables them, and the scene sets of kv-sensorsim.
#include "sim/sensor_scenes.h"

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sensor_scene.h"
#include "sim/handset_motion.h"
#include "simulator_fixture.h"

using kv::sim::SensorRecord;
using kv::sim::test::padded;
using kv::sim::test::withNul;

namespace {

// Tests the simulated sensor scenes first as plain functions and then through the simulator
// fixture. As plain functions, play feeds each scene records with chosen timestamps and keeps the
// ones it emits. Through the fixture, each device's batch and active attributes are written as the
// sensor module writes them, and real records are read back. A scene gets a sequence number and a
// record pre-filled with timestamp, handle and status, fills its words, and returns whether it
// emits. The expected values come from stepsAt, from fresh copies of the scenes, or from
// HandsetMotion.
constexpr int64_t kStart = 5000000000000;  // an arbitrary boot time
// Timestamps are in nanoseconds, so this is one millisecond.
constexpr int64_t kMs = 1000000;
constexpr int64_t kOnChange = 200 * kMs;

// The records a scene emits for the samples of one stream of `id`, the first
// at `first`, one every `period`, `count` in all.
std::vector<SensorRecord> play(const kv::sim::ScaledSensorScene& scene, int id, int64_t first,
                               int64_t period, int count, const std::vector<int>& divisors = {}) {
  std::vector<SensorRecord> emitted;
  for (int k = 0; k < count; ++k) {
    SensorRecord record{};
    record.timestamp = first + k * period;
    record.handle = static_cast<int8_t>(id);
    record.status = 3;
    if (scene(divisors, static_cast<uint64_t>(k), record)) emitted.push_back(record);
  }
  return emitted;
}
// Adapts an unscaled scene by dropping the divisors.
std::vector<SensorRecord> play(const kv::sim::SensorScene& scene, int id, int64_t first,
                               int64_t period, int count) {
  return play([&scene](const std::vector<int>&, uint64_t sequence,
                       SensorRecord& record) { return scene(sequence, record); },
              id, first, period, count);
}

std::vector<int32_t> words0(const std::vector<SensorRecord>& records) {
  std::vector<int32_t> values;
  for (const SensorRecord& record : records) values.push_back(record.word[0]);
  return values;
}

// Steps taken by `t` walking at `rate` from kStart.
int64_t stepsAt(double rate, int64_t t) {
  // For example, rate 2 and t = kStart + 2.6 s gives floor(5.2) = 5. Any time at or before kStart
  // gives 0.
  return t <= kStart ? 0 : static_cast<int64_t>(floor(static_cast<double>(t - kStart) / 1e9 * rate));
}

TEST(WalkScene, ReportsEachStepTheCountAndOneSignificantMotion) {
  // Case 1: 51 records at 200 ms span 0 to 10 s, which is 20 steps at 0.5 s each, so each step
  // gets its own detector record. Case 2: 11 records span 0 to 2 s, which is 20 steps at 10 per
  // second, so each record after the first sees two new steps.
  struct Case {
    double rate;
    int64_t period;
    int samples;
    size_t detections;   // step-detector records
    int32_t finalCount;  // the last counter value
    int32_t countStep;   // how the counter grows between its records
  } cases[] = {
      {2.0, kOnChange, 51, 20, 20, 1},  // slower than the records: one per step
      {10.0, kOnChange, 11, 10, 20, 2}, // faster: one per record, the count jumps
  };
  for (const Case& c : cases) {
    // This one scene object serves every id played below.
    auto scene = kv::sim::walkScene(c.rate, kStart);
    SCOPED_TRACE(c.rate);
    std::vector<SensorRecord> detector = play(scene, 17, kStart, c.period, c.samples);
    ASSERT_EQ(detector.size(), c.detections);
    for (size_t i = 0; i < detector.size(); ++i) {
      EXPECT_EQ(detector[i].word[0], 1);
      // Each detection must see at least one more step than the previous detection, or than the
      // walk's start for the first one.
      int64_t before = i == 0 ? kStart : detector[i - 1].timestamp;
      EXPECT_GT(stepsAt(c.rate, detector[i].timestamp), stepsAt(c.rate, before)) << i;
    }

    // The counter emits on the stream's first record even with no step yet, then emits on each
    // record whose count has changed.
    std::vector<SensorRecord> counter = play(scene, 18, kStart, c.period, c.samples);
    ASSERT_GE(counter.size(), 2u);
    EXPECT_EQ(counter.front().word[0], 0) << "the stream's first record gives the count";
    for (size_t i = 1; i < counter.size(); ++i)
      EXPECT_EQ(counter[i].word[0] - counter[i - 1].word[0], c.countStep) << i;
    EXPECT_EQ(counter.back().word[0], c.finalCount);

    // Significant motion comes once, on the first record where the step count reaches
    // kSignificantSteps.
    std::vector<SensorRecord> motion = play(scene, 16, kStart, c.period, c.samples);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].word[0], 1);
    EXPECT_GE(stepsAt(c.rate, motion[0].timestamp), kv::sim::kSignificantSteps);
    EXPECT_LT(stepsAt(c.rate, motion[0].timestamp - c.period), kv::sim::kSignificantSteps);

    // Ids 65 and 7 get no records from the walk scene.
    EXPECT_TRUE(play(scene, 65, kStart, c.period, c.samples).empty());
    EXPECT_TRUE(play(scene, 7, kStart, c.period, c.samples).empty());
  }
}

TEST(WalkScene, AStreamThatStartsAgainStartsAfresh) {
  auto scene = kv::sim::walkScene(2.0, kStart);
  // At 2 steps a second, 60 s gives 120 steps.
  const int64_t later = kStart + 60000 * kMs;  // 120 steps taken
  ASSERT_EQ(play(scene, 16, kStart, kOnChange, 30).size(), 1u);
  // Enabled again: no step detected on the first record, the count so far,
  // and significant motion once more, five steps after the stream began.
  EXPECT_TRUE(play(scene, 17, later, kOnChange, 1).empty());
  EXPECT_EQ(words0(play(scene, 18, later, kOnChange, 1)), std::vector<int32_t>{120});
  std::vector<SensorRecord> motion = play(scene, 16, later, kOnChange, 30);
  ASSERT_EQ(motion.size(), 1u);
  // Step 125 falls at later + 2500 ms, between the records at 2400 and 2600 ms.
  EXPECT_EQ(motion[0].timestamp, later + 2600 * kMs);  // the first record after step 125
  // Before the walk starts nothing is counted.
  EXPECT_EQ(words0(play(kv::sim::walkScene(2.0, kStart), 18, kStart - 10000 * kMs, kOnChange, 1)),
            std::vector<int32_t>{0});
}

TEST(ProximityToggleScene, AlternatesFarAndNearEveryPeriodStartingFar) {
  auto scene = kv::sim::proximityToggleScene(1.0, kStart);
  // 26 records span 0 to 5 s, so a toggle every 1 s gives six records, at 0, 1, 2, 3, 4 and 5 s.
  std::vector<SensorRecord> got = play(scene, 7, kStart, kOnChange, 26);
  EXPECT_EQ(words0(got), (std::vector<int32_t>{2, 1, 2, 1, 2, 1}));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].timestamp, kStart + static_cast<int64_t>(i) * 1000 * kMs);
  // Id 4 gets no records from this scene.
  EXPECT_TRUE(play(scene, 4, kStart, kOnChange, 5).empty());
}

TEST(GestureScene, OneGesturePerPeriodNoneAtTheStart) {
  auto scene = kv::sim::gestureScene(1.0, kStart);
  // Records every 200 ms for 3.2 s: gestures due at 1, 2 and 3 s.
  std::vector<SensorRecord> got = play(scene, 22, kStart, kOnChange, 17);
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < got.size(); ++i) {
    // The due times fall exactly on record times, so each gesture carries its due time.
    EXPECT_EQ(got[i].timestamp, kStart + static_cast<int64_t>(i + 1) * 1000 * kMs);
    EXPECT_EQ(got[i].word[0], 1);
  }
  // Id 26 gets no records from this scene.
  EXPECT_TRUE(play(scene, 26, kStart, kOnChange, 20).empty());
}

TEST(LightScene, StepsThroughItsLevelsWithChannelsThatFollow) {
  auto scene = kv::sim::lightScene(kStart);
  // The level changes every 2 s and is reported only on a change, so 80 records give eight values,
  // cycling 50, 300, 1000, 300.
  std::vector<SensorRecord> lux = play(scene, 4, kStart, kOnChange, 80);  // 16 s
  EXPECT_EQ(words0(lux), (std::vector<int32_t>{50, 300, 1000, 300, 50, 300, 1000, 300}));
  for (size_t i = 0; i < lux.size(); ++i)
    EXPECT_EQ(lux[i].timestamp, kStart + static_cast<int64_t>(i) * 2000 * kMs);

  // A stream that starts at 2 s and runs ten records to 3.8 s emits only on its first record.
  std::vector<SensorRecord> channels = play(scene, 69, kStart + 2000 * kMs, kOnChange, 10);
  ASSERT_EQ(channels.size(), 1u);  // 2 s to 4 s: 300 lux throughout
  const SensorRecord& c = channels[0];
  EXPECT_EQ((std::vector<int32_t>{c.word[0], c.word[1], c.word[2], c.word[3]}),
            (std::vector<int32_t>{100, 120, 80, 300}));
  // Id 7 gets no records from the light scene.
  EXPECT_TRUE(play(scene, 7, kStart, kOnChange, 5).empty());
}

TEST(DriftScenes, StayInTheirBandAndMoveSlowly) {
  struct Case {
    const char* name;
    kv::sim::ScaledSensorScene scene;
    int id;
    kv::sim::Drift drift;
    int divisor;
  } cases[] = {
      {"pressure", kv::sim::pressureDriftScene(kStart), 5, kv::sim::kPressureDrift, 100},
      {"humidity", kv::sim::humidityScene(kStart), 11, kv::sim::kHumidityDrift, 100},
      {"humidity without divisor", kv::sim::humidityScene(kStart), 11, kv::sim::kHumidityDrift, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Word values are divided by the divisor. A divisor of 0 is read back unscaled, as 1.
    const double scale = c.divisor > 0 ? c.divisor : 1;
    // Two full drift periods at one record per second.
    const int samples = static_cast<int>(2 * c.drift.periodSeconds);  // one a second
    std::vector<SensorRecord> got =
        play(c.scene, c.id, kStart, 1000 * kMs, samples, {c.divisor});
    ASSERT_EQ(got.size(), static_cast<size_t>(samples)) << "a value on every record";
    double low = INFINITY, high = -INFINITY;
    const double band = c.drift.amplitude + c.drift.noise;
    // A sine of amplitude A and period P changes by at most 2πA/P per second; for example, A = 2
    // and P = 60 s allow about 0.21, plus twice the noise.
    const double fastest =  // the sine's steepest second, plus noise both ways
        c.drift.amplitude * 2 * M_PI / c.drift.periodSeconds + 2 * c.drift.noise;
    for (size_t i = 0; i < got.size(); ++i) {
      const double value = got[i].word[0] / scale;
      // The extra 1 / scale allows one count of rounding.
      EXPECT_NEAR(value, c.drift.centre, band + 1 / scale) << i;
      if (i > 0) {
        EXPECT_LE(fabs(value - got[i - 1].word[0] / scale), fastest + 1 / scale) << i;
      }
      low = std::min(low, value);
      high = std::max(high, value);
    }
    // Over two periods a sine spans 2A, so the values must cover more than 1.5A.
    EXPECT_GT(high - low, 1.5 * c.drift.amplitude) << "it drifts";
    // Replaying from sequence 0 on the same scene must give the first three values again, so
    // earlier plays do not change them.
    std::vector<SensorRecord> again = play(c.scene, c.id, kStart, 1000 * kMs, 3, {c.divisor});
    EXPECT_EQ(words0(again), words0(std::vector<SensorRecord>(got.begin(), got.begin() + 3)))
        << "deterministic";
    EXPECT_TRUE(play(c.scene, 4, kStart, kOnChange, 3, {c.divisor}).empty());
  }
}

TEST(SceneSets, KvSensorsimKnowsItsSetsByName) {
  for (const char* name : {"table", "lively", "turn", "flat"})
    EXPECT_TRUE(kv::sim::isSceneSet(name)) << name;
  // Names match exactly: case, prefixes, trailing spaces and the empty name are all rejected.
  for (const char* name : {"Lively", "", "turning", "flat "})
    EXPECT_FALSE(kv::sim::isSceneSet(name)) << name;
}

// Played through the simulator, enabled as the sensor module enables each device.
class ScenePlayTest : public kv::sim::test::SimulatorFixture {
 protected:
  void SetUp() override {
    SimulatorFixture::SetUp();
    // A failure stops SetUp, and the test body then does not run.
    for (const char* device : {"step_c", "ps", "als", "baro", "hmdy", "acc"})
      ASSERT_TRUE(sim_->addDevice(device)) << device;
  }

  // Batch (`period` ns; none for humidity) and enable of sensor id `id`.
  void enable(const std::string& device, int id, int64_t period) {
    // The batch text joins id, 0, period and 0 with commas and passes it through padded with 128.
    // hmdy instead gets "0", als gets "id,1" through padded with 8, step_c gets "id,1" through
    // withNul, and the rest get "1".
    const std::string ids = std::to_string(id);
    std::string batch = padded(ids + ",0," + std::to_string(period) + ",0", 128);
    std::string active = withNul("1");
    if (device == "hmdy") batch = withNul("0");
    if (device == "als") active = padded(ids + ",1", 8);
    if (device == "step_c") active = withNul(ids + ",1");
    // Batch is written before active, and streaming is checked only after both writes.
    writeAndWait(device, device + "batch", batch);
    writeAndWait(device, device + "active", active);
    ASSERT_TRUE(sim_->isStreaming(device, id)) << device << " " << id;
  }

  // Keeps the records whose handle equals id, in their order.
  static std::vector<SensorRecord> ofId(const std::vector<SensorRecord>& records, int id) {
    std::vector<SensorRecord> out;
    for (const SensorRecord& record : records)
      if (record.handle == id) out.push_back(record);
    return out;
  }
};

TEST_F(ScenePlayTest, AWalkGivesStepsACountAndOneSignificantMotion) {
  constexpr double kRate = 20.0;  // a step every 50 ms, records every 10 ms
  // Steps are counted from this boot time, the same start the scene is given.
  const int64_t start = kv::sim::bootTimeNs();
  ASSERT_TRUE(sim_->setScene("step_c", kv::sim::walkScene(kRate, start)));
  kv::sim::UniqueFd reader = openReader("step_c");
  // The three ids are enabled one after another, each at 10 ms.
  for (int id : {16, 17, 18}) enable("step_c", id, 10 * kMs);

  // Well past the significant motion, so that a second one would show.
  auto pastMotion = [](const std::vector<SensorRecord>& records) {
    // When no motion record has arrived yet, find_if returns end and the count is 0.
    auto motion = std::find_if(records.begin(), records.end(),
                               [](const SensorRecord& r) { return r.handle == 16; });
    return std::count_if(motion, records.end(),
                         [](const SensorRecord& r) { return r.handle == 17; }) >= 10;
  };
  std::vector<SensorRecord> got = readRecordsUntil(reader.get(), pastMotion);
  // The predicate is checked again on the result, so the test stops if the reads ended without it.
  ASSERT_TRUE(pastMotion(got));

  // Same as stepsAt, but measured from this test's start.
  auto steps = [start](int64_t t) {
    return static_cast<int64_t>(floor(static_cast<double>(t - start) / 1e9 * kRate));
  };
  std::vector<SensorRecord> counter = ofId(got, 18), detector = ofId(got, 17),
                            motion = ofId(got, 16);
  for (size_t i = 0; i < counter.size(); ++i) {
    // Each counter value must equal the step count at its own timestamp.
    EXPECT_EQ(counter[i].word[0], steps(counter[i].timestamp)) << i;
    if (i > 0) {
      EXPECT_GT(counter[i].word[0], counter[i - 1].word[0]) << i;
    }
  }
  ASSERT_GE(detector.size(), 10u);
  for (size_t i = 1; i < detector.size(); ++i)
    EXPECT_GT(steps(detector[i].timestamp), steps(detector[i - 1].timestamp)) << i;
  ASSERT_EQ(motion.size(), 1u);
  EXPECT_GE(steps(motion[0].timestamp), kv::sim::kSignificantSteps);
  // Id 65 gets no records from the walk scene.
  EXPECT_TRUE(ofId(got, 65).empty());
}

TEST_F(ScenePlayTest, AProximityToggleAlternatesAtItsTimes) {
  constexpr double kPeriod = 0.1;
  const int64_t start = kv::sim::bootTimeNs();
  ASSERT_TRUE(sim_->setScene("ps", kv::sim::proximityToggleScene(kPeriod, start)));
  kv::sim::UniqueFd reader = openReader("ps");
  enable("ps", 7, 10 * kMs);
  std::vector<SensorRecord> got = readRecords(reader.get(), 5);
  ASSERT_GE(got.size(), 5u);
  for (size_t i = 0; i < got.size(); ++i) {
    // For example, a record at start + 250 ms is in phase 2 and must read 2.
    const auto phase =
        static_cast<int64_t>(floor(static_cast<double>(got[i].timestamp - start) / 1e9 / kPeriod));
    EXPECT_EQ(got[i].word[0], phase % 2 == 0 ? 2 : 1) << i;
    if (i > 0) {
      EXPECT_NE(got[i].word[0], got[i - 1].word[0]) << i;
    }
  }
}

TEST_F(ScenePlayTest, TheLivelySetDrivesItsDevicesAndTheTableSetRestores) {
  const int64_t start = kv::sim::bootTimeNs();
  // A name that is not a set is rejected.
  EXPECT_FALSE(kv::sim::setSceneSet(*sim_, "busy", start));
  ASSERT_TRUE(kv::sim::setSceneSet(*sim_, "lively", start));
  struct Case {
    const char* device;
    int id;
    // For each device, the expected scene is called for one record and compared with the first
    // record read.
    kv::sim::ScaledSensorScene expected;  // a fresh copy of the scene
  } cases[] = {
      {"als", 4,
       [scene = kv::sim::lightScene(start)](const std::vector<int>&, uint64_t sequence,
                                            SensorRecord& record) {
         return scene(sequence, record);
       }},
      {"baro", 5, kv::sim::pressureDriftScene(start)},
      {"hmdy", 11, kv::sim::humidityScene(start)},
      {"acc", 0, kv::sim::tableScene},
  };
  for (const Case& c : cases) {
    kv::sim::UniqueFd reader = openReader(c.device);
    enable(c.device, c.id, 10 * kMs);
    std::vector<SensorRecord> got = readRecords(reader.get(), 1);
    ASSERT_GE(got.size(), 1u) << c.device;
    // Built like play's records: the received timestamp and handle, status 3, and sequence 0,
    // because this is a new stream's first record.
    SensorRecord expected{};
    expected.timestamp = got[0].timestamp;
    expected.handle = got[0].handle;
    expected.status = 3;
    std::vector<int> divisors = kv::sim::parseDivisors(kv::sim::findSensorDevice(c.device)->divisorText);
    ASSERT_TRUE(c.expected(divisors, 0, expected)) << c.device;
    EXPECT_EQ(got[0].word[0], expected.word[0]) << c.device;
    // Only words 0 and 2 are compared.
    EXPECT_EQ(got[0].word[2], expected.word[2]) << c.device;
  }

  // Switching back to the table set.
  ASSERT_TRUE(kv::sim::setSceneSet(*sim_, "table", start));
  kv::sim::UniqueFd reader = openReader("als");
  // Records already queued are discarded before the table set is read.
  drain(reader.get());
  // A record of the lively scene may have been on its way.
  std::vector<SensorRecord> got = readRecords(reader.get(), 2);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.back().word[0], 300);  // the table's lamp
}

// The motion sets play their motion on the accelerometer, magnetometer and
// gyroscope: each record holds the motion's values at its time, and the
// gyroscope reads the turn's rate about z (clockwise from above: negative).
TEST_F(ScenePlayTest, TheTurnAndFlatSetsPlayTheirMotionOnAccMagAndGyro) {
  // The set applies even though mag has not been added yet.
  EXPECT_TRUE(kv::sim::setSceneSet(*sim_, "turn", kv::sim::bootTimeNs())) << "without mag";
  for (const char* device : {"mag", "gyro"}) ASSERT_TRUE(sim_->addDevice(device)) << device;
  struct Case {
    const char* set;
    kv::sim::MotionParams params;
    double rateZ;  // rad/s
  } cases[] = {
      {"turn", kv::sim::steadyTurn(kv::sim::kTurnDegPerSecond, kv::sim::kTurnSeconds),
       -kv::sim::kTurnDegPerSecond * M_PI / 180},
      {"flat", kv::sim::flatStill(kv::sim::kFlatHeadingDeg), 0},
  };
  struct Channel {
    const char* device;
    int id;
    // Writes three axis values for a time in seconds since the motion began.
    void (kv::sim::HandsetMotion::*values)(double, float*) const;
  } channels[] = {{"acc", 0, &kv::sim::HandsetMotion::accelerometer},
                  {"mag", 1, &kv::sim::HandsetMotion::magnetometer},
                  {"gyro", 3, &kv::sim::HandsetMotion::gyroscope}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const int64_t start = kv::sim::bootTimeNs();
    ASSERT_TRUE(kv::sim::setSceneSet(*sim_, c.set, start));
    // Taken after the set is applied; only records stamped at or after it are checked.
    const int64_t played = kv::sim::bootTimeNs();  // records due from here on carry the set
    const kv::sim::HandsetMotion motion(c.params);
    for (const Channel& channel : channels) {
      kv::sim::UniqueFd reader = openReader(channel.device);
      // Drained before the device is enabled, so old records from the previous set are discarded.
      drain(reader.get());
      enable(channel.device, channel.id, 20 * kMs);
      auto isFresh = [played](const SensorRecord& r) { return r.timestamp >= played; };
      auto fresh = [isFresh](const std::vector<SensorRecord>& records) {
        return std::count_if(records.begin(), records.end(), isFresh) >= 3;
      };
      std::vector<SensorRecord> got = readRecordsUntil(reader.get(), fresh);
      ASSERT_TRUE(fresh(got)) << channel.device;
      // Axis values are scaled by the device's first divisor.
      const double divisor = kv::sim::divisorOf(
          kv::sim::parseDivisors(kv::sim::findSensorDevice(channel.device)->divisorText), 0);
      for (const SensorRecord& record : got) {
        if (!isFresh(record)) continue;
        ASSERT_EQ(record.handle, channel.id);
        float expected[3];
        (motion.*channel.values)(static_cast<double>(record.timestamp - start) / 1e9, expected);
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(record.word[k], lround(expected[k] * divisor))
              << channel.device << " axis " << k;
        if (channel.id == 3) {
          // On the gyroscope, z must also read the turn's rate within its noise plus one count.
          EXPECT_NEAR(record.word[2] / divisor, c.rateZ, c.params.gyroNoise + 1 / divisor);
        }
      }
      // The device is disabled so that the next set enables a fresh stream.
      writeAndWait(channel.device, std::string(channel.device) + "active", withNul("0"));
    }
  }
}

}  // namespace
