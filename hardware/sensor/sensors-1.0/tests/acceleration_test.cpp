// The accelerometer driver against a simulated device: the kernel's divisor
// and calibration payload at construction, data, bias and calibration records.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "AccelerationSensor.h"
#include "SensorSaved.h"
#include "kv/logcapture.h"
#include "sim/handset.h"
#include "sim/sensor_simulator.h"
#include "sim_fixture.h"

namespace {

using namespace std::chrono_literals;

// Builds one zero-filled kernel record. flush_action selects the driver's handling: 0 gives a data
// event, 1 a flush answer, 2 is stored to acc_bias.json, 3 is stored to acc_cali.json, and 9 is
// logged as unknown.
kv::sim::SensorRecord record(int8_t action, int32_t w0, int32_t w1, int32_t w2, int64_t ts = 1000) {
  kv::sim::SensorRecord r;
  memset(&r, 0, sizeof r);
  r.timestamp = ts;
  r.handle = 0;
  r.flush_action = action;
  r.status = 2;
  r.word[0] = w0;
  r.word[1] = w1;
  r.word[2] = w2;
  return r;
}

class Accelerometer : public SimulatedKernelTest {
 protected:
  void SetUp() override {
    SimulatedKernelTest::SetUp();
    // If the base fixture failed to build the simulated kernel, no device is added.
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(sim_->addDevice("acc", &error)) << error;
    SensorSaved::resetDirectoryForTest();
  }
};

// Stored bias floats go to the kernel scaled by the divisor: 0.5 × 1000 = 500 and -0.25 × 1000 =
// -250. Calibration integers pass unchanged, giving six int32 values, 24 bytes in all.
TEST_F(Accelerometer, ConstructionHandsCalibrationBackToTheKernel) {
  ASSERT_TRUE(handset_->writeFile("/data/vendor/sensor/acc_bias.json",
                                  "{\n  \"acc_bias\": [\n      0.5,\n      -0.25,\n      0\n    ]\n}"));
  ASSERT_TRUE(handset_->writeFile("/data/vendor/sensor/acc_cali.json",
                                  "{ \"acc_cali\": [7, -8, 9] }"));
  AccelerationSensor acc;
  EXPECT_EQ(acc.divisor(), 1000);
  // Waits up to 2000 ms for at least one attribute write before inspecting it.
  ASSERT_TRUE(sim_->waitForWrites(1, 2000ms));
  auto writes = sim_->attributeWrites();
  ASSERT_EQ(writes.back().attribute, "acccali");
  int32_t payload[6];
  ASSERT_EQ(writes.back().bytes.size(), sizeof payload);
  memcpy(payload, writes.back().bytes.data(), sizeof payload);
  EXPECT_EQ(payload[0], 500);   // bias x divisor
  EXPECT_EQ(payload[1], -250);
  EXPECT_EQ(payload[2], 0);
  EXPECT_EQ(payload[3], 7);
  EXPECT_EQ(payload[4], -8);
  EXPECT_EQ(payload[5], 9);
}

// With no files, both halves of the 24-byte payload are zero.
TEST_F(Accelerometer, MissingCalibrationSendsZeros) {
  AccelerationSensor acc;
  ASSERT_TRUE(sim_->waitForWrites(1, 2000ms));
  EXPECT_EQ(sim_->attributeWrites().back().bytes, std::string(24, '\0'));
}

TEST_F(Accelerometer, RecordsBecomeEventsBiasAndCalibration) {
  AccelerationSensor acc;
  kv::LogCapture capture;
  // 9806 divided by the divisor 1000 gives 9.806. Bias 120 and -30 become 0.12 and -0.03, written
  // with six decimals.
  ASSERT_TRUE(sim_->writeRecords("acc", {record(0, 9806, 0, -9806, 77), record(2, 120, -30, 0),
                                         record(3, 1, 2, 3), record(9, 0, 0, 0),
                                         record(1, 0, 0, 0)}));
  sensors_event_t out[8];
  // Bias, calibration and unknown records give no event.
  ASSERT_EQ(readSome(acc, out, 8), 2);  // the data record and the flush answer only
  EXPECT_EQ(out[0].version, 104);
  EXPECT_EQ(out[0].type, SENSOR_TYPE_ACCELEROMETER);
  EXPECT_EQ(out[0].sensor, 0);
  EXPECT_EQ(out[0].timestamp, 77);
  EXPECT_FLOAT_EQ(out[0].acceleration.x, 9.806f);
  EXPECT_FLOAT_EQ(out[0].acceleration.z, -9.806f);
  EXPECT_EQ(out[0].acceleration.status, 2);
  // The flush answer is a meta event with version 0, unlike a data event's 104.
  EXPECT_EQ(out[1].version, 0);
  EXPECT_EQ(out[1].type, SENSOR_TYPE_META_DATA);
  EXPECT_EQ(out[1].meta_data.what, META_DATA_FLUSH_COMPLETE);
  EXPECT_EQ(out[1].meta_data.sensor, 0);
  EXPECT_EQ(file("/data/vendor/sensor/acc_bias.json"),
            "{\n  \"acc_bias\": [\n      0.120000,\n      -0.030000,\n      0.000000\n    ]\n}");
  EXPECT_EQ(file("/data/vendor/sensor/acc_cali.json"),
            "{\n  \"acc_cali\": [\n      1,\n      2,\n      3\n    ]\n}");
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer", "unknow action\n"));
}

TEST_F(Accelerometer, CountLimitLeavesTheRestInTheRing) {
  AccelerationSensor acc;
  std::vector<kv::sim::SensorRecord> batch;
  for (int i = 0; i < 5; ++i) batch.push_back(record(0, i, 0, 0, 100 + i));
  ASSERT_TRUE(sim_->writeRecords("acc", batch));
  sensors_event_t out[5];
  // A count of 0 is refused with -22 before anything is read.
  EXPECT_EQ(acc.readEvents(out, 0), -22);
  ASSERT_EQ(readSome(acc, out, 2), 2);
  EXPECT_TRUE(acc.pendingEvent());
  // Two of the five were returned earlier, so these three start at timestamp 100 + 2.
  ASSERT_EQ(acc.readEvents(out, 5), 3);  // from the ring; the empty device does not block
  EXPECT_EQ(out[0].timestamp, 102);
  EXPECT_FALSE(acc.pendingEvent());
}

// A bare handset has no accelerometer: the divisor falls back to 1, and every control call returns
// -1 and logs its missing attribute.
TEST(AccelerometerMissing, EveryOperationFails) {
  auto handset = kv::sim::Handset::createBare();
  kv::LogCapture capture;
  AccelerationSensor acc;
  EXPECT_EQ(acc.getFd(), -1);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer", "couldn't find sensor device"));
  // Construction goes on without the device: the divisor read fails, the
  // stored calibration is read, the payload has nowhere to go.
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer",
                               "open misc path /sys/class/sensor/m_acc_misc/accactive fail"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "Accelerometer",
                               "read bias: [0.000000, 0.000000, 0.000000]\n"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "Accelerometer", "read cali: [0, 0, 0]\n"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer", "no cali attr\r\n"));
  EXPECT_EQ(acc.divisor(), 1);
  EXPECT_EQ(acc.enable(0, 1), -1);
  EXPECT_EQ(acc.batch(0, 0, 20000000, 0), -1);
  EXPECT_EQ(acc.flush(0), -1);
  EXPECT_EQ(acc.setDelay(0, 20000000), -1);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer", "no enable control attr\r\n"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer", "no batch control attr\r\n"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Accelerometer", "no flush control attr\r\n"));
}

}  // namespace
