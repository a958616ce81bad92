// The kernel-backed drivers against the simulated devices: the exact bytes of
// their control operations, their records turned into events, their
// calibration files, and what is special to each.
#include <gtest/gtest.h>
#include <string.h>
#include <utils/SystemClock.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AccelerationSensor.h"
#include "ActivitySensor.h"
#include "AmbiLightSensor.h"
#include "BiometricSensor.h"
#include "HumiditySensor.h"
#include "HwGyroscopeSensor.h"
#include "MagneticSensor.h"
#include "PedometerSensor.h"
#include "PressureSensor.h"
#include "ProximitySensor.h"
#include "ScpFusionSensor.h"
#include "SensorCalibration.h"
#include "SensorContext.h"
#include "SensorManager.h"
#include "SensorSaved.h"
#include "SituationSensor.h"
#include "StepCounterSensor.h"
#include "WakeUpSetSensor.h"
#include "kv/logcapture.h"
#include "sim_fixture.h"

namespace {

using namespace std::chrono_literals;
using Factory = std::unique_ptr<PhysicalSensor> (*)();

// Each instantiation converts to the Factory function pointer, so a table row can name its driver
// type while the driver itself is built only inside the test body, after the fixture has added the
// simulated devices.
template <typename T>
std::unique_ptr<PhysicalSensor> make() {
  return std::make_unique<T>();
}

// Builds the bytes the tables expect for attributes written as a fixed-size buffer: padded("3",
// 32) is the character '3' followed by 31 NUL bytes, 32 bytes in all; text longer than size would
// be cut to size.
std::string padded(const std::string& text, size_t size) {
  std::string s = text;
  s.resize(size, '\0');
  return s;
}
// The text and its terminating NUL: withNul("1") is two bytes, the form the tables expect for
// attributes written as a C string.
std::string withNul(const std::string& text) { return text + std::string(1, '\0'); }

// The memset clears every byte, padding included, so unused words, the status and any flag bytes
// of the record read as zero. Only the first six words are kept, and each small field is narrowed
// to int8_t. The default timestamp 4242 lets rows marked kernelTime check that the event keeps the
// record's time.
kv::sim::SensorRecord record(int id, int action, std::vector<int32_t> words = {}, int status = 0,
                             int64_t ts = 4242) {
  kv::sim::SensorRecord r;
  memset(&r, 0, sizeof r);
  r.timestamp = ts;
  r.handle = static_cast<int8_t>(id);
  r.flush_action = static_cast<int8_t>(action);
  r.status = static_cast<int8_t>(status);
  for (size_t i = 0; i < words.size() && i < 6; ++i) r.word[i] = words[i];
  return r;
}

// Every test starts from a simulated kernel with all devices added and with SensorSaved's
// directory reset, so each driver finds its device files.
class Drivers : public SimulatedKernelTest {
 protected:
  void SetUp() override {
    SimulatedKernelTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function; without this check
    // addAllDevices would run against a simulator that failed to start.
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(sim_->addAllDevices(&error)) << error;
    SensorSaved::resetDirectoryForTest();
  }

  // A write of our own to the cali file of a device that no driver under test
  // writes there (writes to one file close together may merge): every write
  // of the driver made before it is recorded before it.
  void mark(const std::string& device, const std::string&) {
    // The mark goes to the barometer's cali file, or to the activity device's when the device
    // under test is the barometer, so it never lands in an attribute the driver under test writes.
    // The second parameter is not used.
    const std::string other = device == "baro" ? "act" : "baro";
    // The counter makes each mark's bytes unique, so a mark left over from an earlier call cannot
    // satisfy this wait.
    std::string bytes = "#mark" + std::to_string(++marks_);
    std::ofstream(sim_->attributePath(other, other + "cali"), std::ios::binary) << bytes;
    // Polls the recorded writes up to 400 times, 5 ms apart, about two seconds, until this mark
    // shows up.
    for (int i = 0; i < 400; ++i) {
      for (const auto& w : sim_->attributeWrites())
        if (w.bytes == bytes) return;
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "the simulator did not see " << bytes;
  }
  // The attribute writes an operation makes ("name=bytes"), in order.
  std::vector<std::string> writesOf(const std::string& device, const std::string& prefix,
                                    const std::function<void()>& op) {
    // The first mark makes sure writes made before op, such as those of a driver's construction,
    // are recorded and then cleared. The second makes sure every write op made is recorded before
    // the list is read.
    mark(device, prefix);
    sim_->clearWrites();
    op();
    mark(device, prefix);
    std::vector<std::string> out;
    // Both marks are dropped by their "#mark" prefix, leaving only the writes op made, in the
    // order the simulator saw them.
    for (const auto& w : sim_->attributeWrites())
      if (w.bytes.rfind("#mark", 0) != 0) out.push_back(w.attribute + "=" + w.bytes);
    return out;
  }
  // Events from records written to the device.
  std::vector<sensors_event_t> eventsOf(SensorBase& driver, const std::string& device,
                                        const std::vector<kv::sim::SensorRecord>& records,
                                        size_t want, int* lastResult = nullptr) {
    // Collects events until `want` have arrived, readEvents returns an error, or 400 tries have
    // passed. Empty reads sleep 2 ms, so a record that yields nothing costs about 0.8 s. The
    // result may hold fewer than `want` events, so callers check the size themselves.
    EXPECT_TRUE(sim_->writeRecords(device, records));
    std::vector<sensors_event_t> got;
    sensors_event_t out[16];
    for (int tries = 0; tries < 400 && got.size() < want; ++tries) {
      int n = driver.readEvents(out, 16);
      if (lastResult) *lastResult = n;
      // An error from readEvents ends the collection at once; lastResult then holds that error,
      // which lets UnservedIdsEndTheRead see -22.
      if (n < 0) break;
      if (n > 0) got.insert(got.end(), out, out + n);
      else std::this_thread::sleep_for(2ms);
    }
    return got;
  }

  // Numbers the marks; it only grows during one test.
  int marks_ = 0;
};

// --- control operations ------------------------------------------------------

struct Control {
  const char* name;
  Factory factory;
  const char* device;
  const char* prefix;
  std::function<int(PhysicalSensor&)> op;
  int result;
  // The expected writes, in order; an empty list means the operation must reach no attribute.
  std::vector<std::string> writes;  // "attribute=bytes"
};
// gtest prints this name, not the raw bytes of the struct, when a row fails.
void PrintTo(const Control& c, std::ostream* os) { *os << c.name; }

class Controls : public Drivers, public ::testing::WithParamInterface<Control> {};

// The driver is built before writesOf runs, so its construction writes are cleared after the first
// mark, and only the operation's own writes are compared.
TEST_P(Controls, WriteTheExactBytes) {
  const Control& c = GetParam();
  // The factory builds the driver once per row, after the fixture has added the devices.
  std::unique_ptr<PhysicalSensor> driver = c.factory();
  int result = 0;
  auto writes = writesOf(c.device, c.prefix, [&] { result = c.op(*driver); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(writes, c.writes);
}

// One row per control call: the attribute name is the device prefix plus the operation. Some
// attributes expect NUL-terminated text and others a fixed buffer of 8, 32 or 128 bytes. Rows that
// expect {} pin down calls that reach no attribute, and some of these return -1 or -22 for an id
// the driver does not serve.
const Control kControls[] = {
    {"GyroEnable", make<HwGyroscopeSensor>, "gyro", "gyro", [](PhysicalSensor& d) { return d.enable(3, 1); },
     0, {"gyroactive=" + withNul("1")}},
    {"GyroBatch", make<HwGyroscopeSensor>, "gyro", "gyro",
     [](PhysicalSensor& d) { return d.batch(3, 0, 5000000, 100000000); }, 0,
     {"gyrobatch=" + padded("3,0,5000000,100000000", 128)}},
    {"GyroDelay", make<HwGyroscopeSensor>, "gyro", "gyro",
     [](PhysicalSensor& d) { return d.setDelay(3, 5000000); }, 0, {"gyrodelay=" + withNul("5000000")}},
    {"GyroFlush", make<HwGyroscopeSensor>, "gyro", "gyro", [](PhysicalSensor& d) { return d.flush(3); },
     0, {"gyroflush=" + padded("3", 32)}},
    {"LightEnable", make<AmbiLightSensor>, "als", "als", [](PhysicalSensor& d) { return d.enable(4, 1); },
     0, {"alsactive=" + padded("4,1", 8)}},
    {"LightChannelsFlush", make<AmbiLightSensor>, "als", "als",
     [](PhysicalSensor& d) { return d.flush(69); }, 0, {"alsflush=" + padded("69", 32)}},
    {"LightDelayWritesNothing", make<AmbiLightSensor>, "als", "als",
     [](PhysicalSensor& d) { return d.setDelay(4, 200000000); }, 0, {}},
    {"ProximityEnable", make<ProximitySensor>, "ps", "ps", [](PhysicalSensor& d) { return d.enable(7, 1); },
     0, {"psactive=" + withNul("1")}},
    {"PressureDisable", make<PressureSensor>, "baro", "baro",
     [](PhysicalSensor& d) { return d.enable(5, 0); }, 0, {"baroactive=" + withNul("0")}},
    {"PressureDelay", make<PressureSensor>, "baro", "baro",
     [](PhysicalSensor& d) { return d.setDelay(5, 100000000); }, 0, {"barodelay=" + withNul("100000000")}},
    {"HumidityBatching", make<HumiditySensor>, "hmdy", "hmdy",
     [](PhysicalSensor& d) { return d.batch(11, 0, 1000000000, 5000000000); }, 0,
     {"hmdybatch=" + withNul("1")}},
    {"HumidityNotBatching", make<HumiditySensor>, "hmdy", "hmdy",
     [](PhysicalSensor& d) { return d.batch(11, 0, 1000000000, 0); }, 0, {"hmdybatch=" + withNul("0")}},
    {"HumidityBatchFlag1WritesNothing", make<HumiditySensor>, "hmdy", "hmdy",
     [](PhysicalSensor& d) { return d.batch(11, 1, 1000000000, 0); }, 0, {}},
    {"HumidityFlushWritesNothing", make<HumiditySensor>, "hmdy", "hmdy",
     [](PhysicalSensor& d) { return d.flush(11); }, -22, {}},
    {"StepDetectorEnable", make<StepCounterSensor>, "step_c", "step_c",
     [](PhysicalSensor& d) { return d.enable(17, 1); }, 0, {"step_cactive=" + withNul("17,1")}},
    {"StepDelayWritesNothing", make<StepCounterSensor>, "step_c", "step_c",
     [](PhysicalSensor& d) { return d.setDelay(18, 1000000); }, 0, {}},
    {"SignificantMotionFlush", make<StepCounterSensor>, "step_c", "step_c",
     [](PhysicalSensor& d) { return d.flush(16); }, 0, {"step_cflush=" + padded("16", 32)}},
    {"PedometerEnable", make<PedometerSensor>, "pedo", "pedo",
     [](PhysicalSensor& d) { return d.enable(54, 1); }, 0, {"pedoactive=" + withNul("1")}},
    {"ActivityDelay", make<ActivitySensor>, "act", "act",
     [](PhysicalSensor& d) { return d.setDelay(56, 20000000); }, 0, {"actdelay=" + withNul("20000000")}},
    {"SituationEnable", make<SituationSensor>, "situ", "situ",
     [](PhysicalSensor& d) { return d.enable(22, 1); }, 0, {"situactive=" + padded("22 : 1", 8)}},
    {"SituationBatch", make<SituationSensor>, "situ", "situ",
     [](PhysicalSensor& d) { return d.batch(21, 0, 20000000, 0); }, 0,
     {"situbatch=" + padded("21,0,20000000,0", 128)}},
    {"SituationIdWithoutSlot", make<SituationSensor>, "situ", "situ",
     [](PhysicalSensor& d) { return d.enable(59, 1); }, -1, {}},
    {"FusionEnable", make<ScpFusionSensor>, "fusion", "fusion",
     [](PhysicalSensor& d) { return d.enable(9, 1); }, 0, {"fusionactive=" + padded("9,1", 8)}},
    {"FusionDelay", make<ScpFusionSensor>, "fusion", "fusion",
     [](PhysicalSensor& d) { return d.setDelay(9, 20000000); }, 0,
     {"fusiondelay=" + withNul("9,20000000")}},
    {"FusionFlushOfAnUnservedId", make<ScpFusionSensor>, "fusion", "fusion",
     [](PhysicalSensor& d) { return d.flush(3); }, -1, {}},
    {"BiometricEnable", make<BiometricSensor>, "bio", "bio",
     [](PhysicalSensor& d) { return d.enable(67, 1); }, 0, {"bioactive=" + padded("67 : 1", 8)}},
    {"BiometricEnableOf65", make<BiometricSensor>, "bio", "bio",
     [](PhysicalSensor& d) { return d.enable(65, 1); }, -22, {}},
    {"BiometricDelay", make<BiometricSensor>, "bio", "bio",
     [](PhysicalSensor& d) { return d.setDelay(66, 1000000); }, 0, {"biodelay=" + withNul("66,1000000")}},
    {"BiometricFlushOfAnUnservedId", make<BiometricSensor>, "bio", "bio",
     [](PhysicalSensor& d) { return d.flush(69); }, -22, {}},
};

// The row's name becomes the test name, so a failure names the driver and operation.
INSTANTIATE_TEST_SUITE_P(Drivers, Controls, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

// --- data records ------------------------------------------------------------

struct Data {
  const char* name;
  Factory factory;
  const char* device;
  kv::sim::SensorRecord in;
  int sensor;
  int type;
  std::vector<float> values;
  // When false, the row only requires the event's timestamp to be no earlier than the moment
  // before the record was written.
  bool kernelTime;  // the record's timestamp; else the time of processing
};
// Lets gtest name a failing record by its row.
void PrintTo(const Data& d, std::ostream* os) { *os << d.name; }

class DataRecords : public Drivers, public ::testing::WithParamInterface<Data> {};

// `before` is taken before the record is written, so an event stamped at processing time must
// carry a time at or after it. Version 104 is the size of sensors_event_t. Only the values the row
// lists are compared.
TEST_P(DataRecords, BecomeEvents) {
  const Data& d = GetParam();
  std::unique_ptr<PhysicalSensor> driver = d.factory();
  int64_t before = android::elapsedRealtimeNano();
  auto events = eventsOf(*driver, d.device, {d.in}, 1);
  ASSERT_EQ(events.size(), 1u);
  const sensors_event_t& e = events[0];
  EXPECT_EQ(e.version, 104);
  EXPECT_EQ(e.sensor, d.sensor);
  EXPECT_EQ(e.type, d.type);
  for (size_t i = 0; i < d.values.size(); ++i) EXPECT_FLOAT_EQ(e.data[i], d.values[i]) << i;
  if (d.kernelTime) EXPECT_EQ(e.timestamp, d.in.timestamp);
  else EXPECT_GE(e.timestamp, before);
}

// Divisors of the simulated kernel: gyroscope 1000, barometer 100, fusion
// 1000,1000000,1000000,1000000,1000,1000,1000,1000,100,1.
const Data kData[] = {
    {"Gyroscope", make<HwGyroscopeSensor>, "gyro", record(3, 0, {1000, -2000, 500}, 2), 3, 4,
     {1, -2, 0.5f}, true},
    {"Lux", make<AmbiLightSensor>, "als", record(4, 0, {300}), 4, 5, {300}, false},
    {"LightChannels", make<AmbiLightSensor>, "als", record(69, 0, {1, 2, 3, 4}), 69, 65606,
     {1, 2, 3, 4}, false},
    {"Pressure", make<PressureSensor>, "baro", record(5, 0, {101325}), 5, 6, {1013.25f}, true},
    {"StepDetector", make<StepCounterSensor>, "step_c", record(17, 0, {1}), 17, 18, {1}, false},
    {"Pedometer", make<PedometerSensor>, "pedo", record(54, 0, {1500, 1024, 7, 2500}), 54, 65591,
     {1.5f, 1, 7, 2.5f}, true},
    // Bytes at offsets 12..15: 0xff, 0x01, 0x80, 0x7f.
    {"Activity", make<ActivitySensor>, "act", record(56, 0, {0x7f8001ff}), 56, 65593,
     {-1, 1, -128, 127, 0}, true},
    {"SituationContinuous", make<SituationSensor>, "situ", record(26, 0, {2}), 26, 27, {2}, false},
    {"SituationVendor71", make<SituationSensor>, "situ", record(71, 0, {1, 2, 3}), 71, 65608,
     {1, 2, 3}, false},
    {"FusionOrientation", make<ScpFusionSensor>, "fusion", record(2, 0, {1000, 2000, 3000}, 3), 2, 3,
     {1, 2, 3}, true},
    {"FusionRotationVector", make<ScpFusionSensor>, "fusion",
     record(10, 0, {500000, 0, 0, 500000}), 10, 11, {0.5f, 0, 0, 0.5f}, true},
    {"FusionUncalibratedMagnetometer", make<ScpFusionSensor>, "fusion",
     record(13, 0, {2200, 500, -4000, 100, 200, 300}), 13, 14, {22, 5, -40, 1, 2, 3}, true},
    {"FusionVendor70", make<ScpFusionSensor>, "fusion", record(70, 0, {250, 3, 4}), 70, 65607,
     {2.5f, 3, 4}, true},
    {"Ekg", make<BiometricSensor>, "bio", record(66, 0, {5, 6}, -3), 66, 65603, {5, 6, 0, 0, -3},
     true},
    {"Ppg", make<BiometricSensor>, "bio", record(67, 0, {1, 2, 3, 4}, 1), 67, 65604, {1, 2, 3, 4, 1},
     true},
};

// Named by row, so a failure shows which driver's conversion broke.
INSTANTIATE_TEST_SUITE_P(Drivers, DataRecords, ::testing::ValuesIn(kData),
                         [](const auto& info) { return std::string(info.param.name); });

// Two records and want = 2: the second's word -5 shows the count is widened from a signed 32-bit
// word.
TEST_F(Drivers, StepCounterIsA64BitCount) {
  StepCounterSensor steps;
  auto events = eventsOf(steps, "step_c", {record(18, 0, {123456}), record(18, 0, {-5})}, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, SENSOR_TYPE_STEP_COUNTER);
  EXPECT_EQ(events[0].u64.step_counter, 123456u);
  // -5 widened to 64 bits and read unsigned is 2^64 - 5.
  EXPECT_EQ(events[1].u64.step_counter, static_cast<uint64_t>(int64_t{-5}));  // sign-extended
}

// A driver, an id of its device and a message it logs.
struct IdCase {
  // The driver under test, built fresh for each case.
  Factory factory;
  const char* device;
  int id;
  // A full log line, newline included, that must appear exactly once.
  const char* message;
};

// Records of ids a multi-sensor device does not serve end the read with -22.
TEST_F(Drivers, UnservedIdsEndTheRead) {
  const IdCase cases[] = {
      {make<SituationSensor>, "situ", 40, "processEvent, handle:40, flush_action:0\n"},
      {make<ScpFusionSensor>, "fusion", 40, "HandleToIndex err, handle:40, index:-1\n"},
      {make<BiometricSensor>, "bio", 65, "Unsupported sensor type: 65\n"},
  };
  // A new capture for each case, so each count covers one driver only.
  for (const IdCase& c : cases) {
    kv::LogCapture capture;
    std::unique_ptr<PhysicalSensor> driver = c.factory();
    int result = 0;
    // eventsOf stops at the first negative result and stores it in `result`, which must be -22 for
    // an id the device does not serve.
    eventsOf(*driver, c.device, {record(c.id, 0, {1})}, 1, &result);
    EXPECT_EQ(result, -22) << c.device;
    EXPECT_EQ(capture.count(c.message), 1u) << c.device;
  }
}

// Both reads wait out all of eventsOf's tries: id 57 to the fusion device and id 5 to the light
// device must yield no event and no error.
TEST_F(Drivers, NoEventFromId57OrUnknownLightIds) {
  ScpFusionSensor fusion;
  EXPECT_TRUE(eventsOf(fusion, "fusion", {record(57, 0, {1, 2, 3})}, 1).empty());
  AmbiLightSensor light;
  EXPECT_TRUE(eventsOf(light, "als", {record(5, 0, {1})}, 1).empty());
}

// The divisor text is set before construction, so the driver reads it when it is built.
TEST_F(Drivers, FusionReadsTenDivisorsAndRefusesZero) {
  sim_->setDivisorText("fusion", "1,2,3,4,5,6,7,8,9,0");
  ScpFusionSensor fusion;
  // Indices 0 to 8 take the values 1 to 9 from the text.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(fusion.divisorOf(i), i + 1);
  EXPECT_EQ(fusion.divisorOf(9), 1);  // 0 would make infinities
  // A text with one value instead of ten is logged as a read error, and index 0 keeps the divisor
  // 1 instead of taking 1000.
  sim_->setDivisorText("fusion", "1000");
  kv::LogCapture capture;
  ScpFusionSensor fewer;
  EXPECT_EQ(fewer.divisorOf(0), 1);
  EXPECT_EQ(capture.count("read div err buf(1000)"), 1u);
}

// Four records but three events. Since want is 4, eventsOf polls for its full time before the
// count is checked.
TEST_F(Drivers, ProximityReportsEachDistanceOnce) {
  ProximitySensor ps;
  auto events = eventsOf(ps, "ps",
                         {record(7, 0, {2}), record(7, 0, {2}), record(7, 0, {1}), record(7, 0, {0})},
                         4);
  ASSERT_EQ(events.size(), 3u);  // the last record, distance -1, gives nothing
  EXPECT_EQ(events[0].distance, 1.0f);
  EXPECT_EQ(events[1].distance, 1.0f);
  EXPECT_EQ(events[2].distance, 0.0f);
  EXPECT_EQ(events[2].type, SENSOR_TYPE_PROXIMITY);
}

// The event is read inside writesOf, so the driver's own disable write, id 16 with 0, is the only
// write recorded.
TEST_F(Drivers, SignificantMotionDisablesItselfAfterFiring) {
  StepCounterSensor steps;
  auto writes = writesOf("step_c", "step_c", [&] {
    auto events = eventsOf(steps, "step_c", {record(16, 0, {1})}, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SENSOR_TYPE_SIGNIFICANT_MOTION);
  });
  EXPECT_EQ(writes, std::vector<std::string>{"step_cactive=" + withNul("16,0")});
}

TEST_F(Drivers, SituationOneShotsDisableThemselves) {
  SituationSensor situ;
  // All three ids are enabled first, so isEnabled below shows which ones the driver switched off
  // by itself.
  for (int id : {21, 22, 26}) ASSERT_EQ(situ.enable(id, 1), 0);
  auto events = eventsOf(situ, "situ",
                         {record(22, 0, {1}), record(26, 0, {1}), record(21, 1), record(22, 1)}, 3);
  ASSERT_EQ(events.size(), 3u);  // 22, 26, and 21's flush answer; 22 answers no flush
  EXPECT_EQ(events[0].type, 23);
  EXPECT_EQ(events[1].type, 27);
  EXPECT_EQ(events[2].type, SENSOR_TYPE_META_DATA);
  EXPECT_EQ(events[2].meta_data.sensor, 21);
  // 22 and (after its flush answer) 21 are one-shot; 26 stays on.
  EXPECT_FALSE(situ.isEnabled(22));
  EXPECT_FALSE(situ.isEnabled(21));
  EXPECT_TRUE(situ.isEnabled(26));
  // (The disable writes themselves follow the pattern tested above; two
  // writes to one attribute this close together may reach the simulated
  // kernel as one.)
}

// A flush record, action 1, must become exactly one flush-complete META_DATA event that names the
// record's id, and the driver logs its own line for it.
TEST_F(Drivers, FlushAnswersNameTheirSensor) {
  const IdCase cases[] = {
      {make<HwGyroscopeSensor>, "gyro", 3, "flush complete, flushCnt:-1\n"},
      {make<AmbiLightSensor>, "als", 69, "flush complete, flushCnt:-1\n"},
      {make<StepCounterSensor>, "step_c", 17, "step detect flush complete\n"},
      {make<ScpFusionSensor>, "fusion", 70, "ungyro flush complete, mFlushCnt:-1\n"},
      {make<ScpFusionSensor>, "fusion", 57, "flush complete, mFlushCnt:-1\n"},
      {make<BiometricSensor>, "bio", 68, "ppg2 flush complete, mFlushCnt:-1\n"},
  };
  for (const IdCase& c : cases) {
    kv::LogCapture capture;
    std::unique_ptr<PhysicalSensor> driver = c.factory();
    // record(id, 1) carries no words, only the flush action.
    auto events = eventsOf(*driver, c.device, {record(c.id, 1)}, 1);
    ASSERT_EQ(events.size(), 1u) << c.device;
    EXPECT_EQ(events[0].type, SENSOR_TYPE_META_DATA);
    EXPECT_EQ(events[0].meta_data.what, META_DATA_FLUSH_COMPLETE);
    EXPECT_EQ(events[0].meta_data.sensor, c.id);
    EXPECT_EQ(capture.count(c.message), 1u) << c.device;
  }
}

// --- humidity ------------------------------------------------------------------

struct BackFill {
  const char* name;
  int64_t last, now, period;
  // The expected back-filled timestamps, oldest first.
  std::vector<int64_t> stamps;
};
void PrintTo(const BackFill& b, std::ostream* os) { *os << b.name; }

// backFillStamps is static and is called directly, so this suite needs no simulated kernel.
class HumidityBackFill : public ::testing::TestWithParam<BackFill> {};

TEST_P(HumidityBackFill, StampsAtThePeriod) {
  const BackFill& b = GetParam();
  // kMaxStamps bounds the output. In ThreePeriodsLate, 1000 to 1300 ms at 100 ms gives four
  // stamps, from the last one up to now.
  int64_t stamps[HumiditySensor::kMaxStamps];
  int n = HumiditySensor::backFillStamps(b.last, b.now, b.period, stamps);
  EXPECT_EQ(std::vector<int64_t>(stamps, stamps + n), b.stamps);
}

// Nanoseconds in a millisecond: the stamps and periods below are in ns.
constexpr int64_t kMs = 1000000;
// In SixPeriodsLate, stamps run from 1600 ms back in 100 ms steps. 1100 and 1000 are more than 450
// ms old, which leaves 1200 to 1600 ms.
INSTANTIATE_TEST_SUITE_P(
    Drivers, HumidityBackFill,
    ::testing::Values(
        BackFill{"ThreePeriodsLate", 1000 * kMs, 1300 * kMs, 100 * kMs,
                 {1000 * kMs, 1100 * kMs, 1200 * kMs, 1300 * kMs}},
        // Copies older than 450 ms are not sent.
        BackFill{"SixPeriodsLate", 1000 * kMs, 1600 * kMs, 100 * kMs,
                 {1200 * kMs, 1300 * kMs, 1400 * kMs, 1500 * kMs, 1600 * kMs}},
        BackFill{"OnTime", 1000 * kMs, 1050 * kMs, 100 * kMs, {1050 * kMs}},
        // After enable the last stamp is 0: an hour of boot time is far more
        // than 99 periods.
        BackFill{"FirstAfterEnable", 0, 3600000 * kMs, 100 * kMs, {3600000 * kMs}},
        // No period given yet: no division by zero, one event.
        BackFill{"NoPeriod", 1000 * kMs, 1300 * kMs, 0, {1300 * kMs}},
        BackFill{"ClockBackwards", 2000 * kMs, 1000 * kMs, 100 * kMs, {1000 * kMs}}),
    [](const auto& info) { return std::string(info.param.name); });

// The record carries the flush action, yet it still comes out as one humidity sample, with 4500
// read as 45.0.
TEST_F(Drivers, HumidityTurnsEveryRecordIntoASample) {
  HumiditySensor hmdy;
  hmdy.enable(11, 1);
  auto events = eventsOf(hmdy, "hmdy", {record(11, 1, {4500})}, 1);  // a flush record too
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, SENSOR_TYPE_RELATIVE_HUMIDITY);
  EXPECT_FLOAT_EQ(events[0].relative_humidity, 45.0f);
}

// --- wake-up step detector ---------------------------------------------------

TEST_F(Drivers, WakeUpSetRepublishesTheStepDetector) {
  // The driver is fed events directly through setEvent and flush, with no simulated device
  // records.
  WakeUpSetSensor wake;
  kv::LogCapture capture;
  sensors_event_t step{};
  step.sensor = 17;
  step.type = SENSOR_TYPE_STEP_DETECTOR;
  step.timestamp = 99;
  step.data[0] = 1;
  // Step detector events from id 17 are taken and republished under id 100.
  wake.setEvent(&step);
  sensors_event_t other = step;
  other.sensor = 3;
  // An event from id 3 is refused, with the error line checked below, and adds nothing to the
  // output.
  wake.setEvent(&other);
  wake.flush(100);
  wake.flush(5);  // not its id: the record gives nothing
  sensors_event_t out[8];
  // Exactly two events: the republished step, then the flush answer for 100.
  int n = wake.readEvents(out, 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[0].sensor, 100);
  EXPECT_EQ(out[0].type, SENSOR_TYPE_STEP_DETECTOR);
  EXPECT_EQ(out[0].data[0], 1.0f);
  EXPECT_EQ(out[1].type, SENSOR_TYPE_META_DATA);
  EXPECT_EQ(out[1].meta_data.sensor, 100);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "WakeUpSet", "setEvent: wrong event handle=3\n"));
}

// --- calibration ---------------------------------------------------------------

// Bias, calibration and temperature records are saved; a driver built again
// hands them back to the kernel.
struct RoundTrip {
  const char* name;
  Factory factory;
  const char* device;
  const char* prefix;
  int id;
  std::vector<kv::sim::SensorRecord> records;
  // The words in the order the records list them: action 2, then 3, then 4.
  std::vector<int32_t> payload;  // what the next construction writes to "<prefix>cali"
};
void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }

class CalibrationRoundTrip : public Drivers, public ::testing::WithParamInterface<RoundTrip> {};

// The first driver reads the records and is destroyed at the end of the block. The second driver's
// construction happens inside writesOf, so the last write recorded is the payload it hands to the
// kernel.
TEST_P(CalibrationRoundTrip, ThroughTheFiles) {
  const RoundTrip& r = GetParam();
  {
    std::unique_ptr<PhysicalSensor> driver = r.factory();
    std::vector<kv::sim::SensorRecord> all = r.records;
    // The flush record goes last, so once its answer arrives, every calibration record before it
    // has been read.
    all.push_back(record(r.id, 1));  // a flush answer, to know all were read
    auto events = eventsOf(*driver, r.device, all, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SENSOR_TYPE_META_DATA);  // calibration records give no event
  }
  std::vector<std::string> writes =
      writesOf(r.device, r.prefix, [&] { std::unique_ptr<PhysicalSensor> again = r.factory(); });
  // The payload as raw int32 memory, in host byte order, the form compared with the cali
  // attribute's bytes.
  std::string expected(reinterpret_cast<const char*>(r.payload.data()),
                       r.payload.size() * sizeof(int32_t));
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), std::string(r.prefix) + "cali=" + expected);
}

// Record actions 2, 3 and 4 each add their words to the saved state. The gyroscope's payload joins
// all three, 12 values, and the light sensor's holds a single value.
INSTANTIATE_TEST_SUITE_P(
    Drivers, CalibrationRoundTrip,
    ::testing::Values(
        RoundTrip{"Accelerometer", make<AccelerationSensor>, "acc", "acc", 0,
                  {record(0, 2, {500, -250, 125}), record(0, 3, {1, 2, 3})},
                  {500, -250, 125, 1, 2, 3}},
        RoundTrip{"Magnetometer", make<MagneticSensor>, "mag", "mag", 1,
                  {record(1, 2, {150, -300, 50}), record(1, 3, {1, 2, 3, 4, 5, 6})},
                  {150, -300, 50, 1, 2, 3, 4, 5, 6}},
        RoundTrip{"Gyroscope", make<HwGyroscopeSensor>, "gyro", "gyro", 3,
                  {record(3, 2, {500, -250, 125}), record(3, 3, {7, 8, 9}),
                   record(3, 4, {1, 2, 3, 4, 5, 6})},
                  {500, -250, 125, 7, 8, 9, 1, 2, 3, 4, 5, 6}},
        RoundTrip{"Light", make<AmbiLightSensor>, "als", "als", 4, {record(4, 3, {321})}, {321}},
        RoundTrip{"Proximity", make<ProximitySensor>, "ps", "ps", 7, {record(7, 3, {800, 400})},
                  {800, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

// A saved file with two values where more are needed: the gyroscope's cali write becomes 48 zero
// bytes, twelve int32 zeros, the length of its full payload.
TEST_F(Drivers, CalibrationFileWithTooFewValuesSendsZeros) {
  ASSERT_TRUE(handset_->writeFile("/data/vendor/sensor/gyro_temp.json", "{ \"gyro_temp\": [1, 2] }"));
  std::vector<std::string> writes =
      writesOf("gyro", "gyro", [&] { HwGyroscopeSensor gyro; });
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), "gyrocali=" + std::string(48, '\0'));
}

// Stored values are scaled by 1000 and clamped to the int32 range: 0.5 gives 500, 1e10 gives
// INT32_MAX and -1e10 gives INT32_MIN; the three missing values are 0.
TEST_F(Drivers, StoredBiasBeyondInt32SaturatesInThePayload) {
  ASSERT_TRUE(handset_->writeFile("/data/vendor/sensor/acc_bias.json",
                                  "{ \"acc_bias\": [1e10, -1e10, 0.5] }"));
  std::vector<std::string> writes = writesOf("acc", "acc", [&] { AccelerationSensor acc; });
  // 24 bytes in all: six int32 words.
  const int32_t expected[6] = {INT32_MAX, INT32_MIN, 500, 0, 0, 0};
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(),
            "acccali=" + std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// Records a kernel should not send: negative or foreign ids, unknown actions.
// Nothing crashes, nothing is written past the array, no event is infinite.
TEST_F(Drivers, BadRecordsGiveNoBadEvents) {
  const struct {
    Factory factory;
    const char* device;
  } drivers[] = {{make<HwGyroscopeSensor>, "gyro"}, {make<AmbiLightSensor>, "als"},
                 {make<ProximitySensor>, "ps"},      {make<PressureSensor>, "baro"},
                 {make<HumiditySensor>, "hmdy"},     {make<StepCounterSensor>, "step_c"},
                 {make<PedometerSensor>, "pedo"},    {make<ActivitySensor>, "act"},
                 {make<SituationSensor>, "situ"},    {make<ScpFusionSensor>, "fusion"},
                 {make<BiometricSensor>, "bio"}};
  for (const auto& d : drivers) {
    // A text with no number leaves each driver's divisor at 1, so no conversion divides by zero.
    sim_->setDivisorText(d.device, "garbage");  // the divisor stays 1
    std::unique_ptr<PhysicalSensor> driver = d.factory();
    EXPECT_EQ(driver->divisor(), 1) << d.device;
    // Four bad records per device: negative ids -5 and -128, an unknown action 9 on id 3, and id
    // 100 with action 2 carrying INT32_MIN.
    ASSERT_TRUE(sim_->writeRecords(d.device, {record(-5, 0, {1, 2, 3}), record(-128, 1),
                                              record(3, 9, {1}), record(100, 2, {INT32_MIN})}));
    // Five slots, but readEvents is asked for at most four, so the fifth keeps its -99 sentinel
    // unless something writes past the count.
    sensors_event_t out[5];
    for (auto& e : out) e.sensor = -99;
    // Twenty reads, 1 ms apart, give the driver time to take every record.
    for (int tries = 0; tries < 20; ++tries) {
      int n = driver->readEvents(out, 4);
      ASSERT_LE(n, 4) << d.device;
      for (int i = 0; i < n; ++i)
        for (float v : out[i].data) EXPECT_FALSE(std::isinf(v)) << d.device;
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(out[4].sensor, -99) << d.device;  // nothing past the count
  }
  // The divisors are put back once the loop ends, so later tests read the simulator's own values.
  sim_->resetDivisors();
}

// The wake-up driver asks the manager for the step detector from request
// threads while the poll thread delivers events to the internal clients.
TEST_F(Drivers, WakeUpRequestsWhileThePollThreadDelivers) {
  // The manager gets the module's full list and a native connection. Sensor 0 runs at 5 ms, so the
  // poll thread has events to deliver while the requests arrive.
  sensors_poll_context_t* context = sensors_poll_context_t::getInstance();
  SensorManager* manager = SensorManager::getInstance();
  manager->setSensorContext(context);
  SensorConnection* native = manager->createSensorConnection(15);
  manager->setNativeConnection(native);
  const sensor_t* list;
  size_t n = SensorList::getInstance()->getSensorList(&list);
  manager->addSensorsList(list, n);
  ASSERT_EQ(manager->batch(native, 0, 5000000, 0), 0);
  ASSERT_EQ(manager->activate(native, 0, true), 0);

  std::atomic<bool> stop{false};
  // Loops until stop is set; each pollEvent call may block until an event or answer arrives.
  std::thread poller([&] {
    sensors_event_t out[32];
    while (!stop) manager->pollEvent(out, 32);
  });
  std::vector<std::thread> requesters;
  for (int t = 0; t < 2; ++t) {
    // Two threads ask for id 100 at different periods, 20 ms and 40 ms, and switch it off and on
    // on alternate rounds, with a flush each time, 50 rounds each.
    requesters.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        context->batch(100, 0, 20000000 * (t + 1), 0);
        context->activate(100, i % 2);
        context->flush(100);
      }
    });
  }
  for (auto& r : requesters) r.join();
  stop = true;
  // Sent only after stop is set, so the answer that wakes the poll thread lets it see stop and
  // leave its loop.
  manager->flush(native, 0);  // an answer wakes the poll thread
  poller.join();
  // The context singleton is deleted before the native connection is removed.
  delete sensors_poll_context_t::contextInstance;
  manager->removeSensorConnection(native);
}

// Without their device, light, proximity, pressure and humidity stop at once:
// no divisor read, no calibration.
TEST(DriversWithoutDevice, StopConstructionAndFailEveryOperation) {
  // A handset with no devices, so no driver finds its device files.
  auto handset = kv::sim::Handset::createBare();
  const Factory factories[] = {make<AmbiLightSensor>, make<ProximitySensor>, make<PressureSensor>,
                               make<HumiditySensor>};
  for (Factory factory : factories) {
    kv::LogCapture capture;
    std::unique_ptr<PhysicalSensor> driver = factory();
    // No descriptor, and enable fails with -1. The two absent log lines show that construction
    // stopped before the divisor and calibration steps.
    EXPECT_EQ(driver->getFd(), -1);
    EXPECT_EQ(driver->enable(0, 1), -1);
    EXPECT_EQ(capture.count("open misc path"), 0u);
    EXPECT_EQ(capture.count("no cali attr"), 0u);
  }
  // The driver list singleton is torn down, so the next test builds it again.
  SensorList::destroyInstance();
}

}  // namespace
