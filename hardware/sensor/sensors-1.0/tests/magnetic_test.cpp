// The magnetometer driver against a simulated device: calibration handed to
// the kernel and to the library at construction, data records through the
// library, bias and calibration records saved.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MagneticSensor.h"
#include "SensorCalibration.h"
#include "SensorManager.h"
#include "SensorSaved.h"
#include "kv/logcapture.h"
#include "sim_fixture.h"

namespace {

using namespace std::chrono_literals;

// memset zeroes the words and fields not set here. In these tests flush_action 0 is data, 1 a
// flush answer, 2 a bias, 3 a calibration and 7 an unknown action.
kv::sim::SensorRecord record(int8_t action, int32_t w0, int32_t w1, int32_t w2, int8_t status = 1,
                             int64_t ts = 5000) {
  kv::sim::SensorRecord r;
  memset(&r, 0, sizeof r);
  r.timestamp = ts;
  r.handle = 1;
  r.flush_action = action;
  r.status = status;
  r.word[0] = w0;
  r.word[1] = w1;
  r.word[2] = w2;
  return r;
}

class Magnetometer : public SimulatedKernelTest {
 protected:
  // Each test gets a "mag" device and the fake library "magfake" bound before it constructs its
  // MagneticSensor.
  void SetUp() override {
    SimulatedKernelTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(sim_->addDevice("mag", &error)) << error;
    ASSERT_TRUE(sim_->setMagLibInfo("magfake", 0, 0));
    SensorSaved::resetDirectoryForTest();
  }
  template <typename T>
  T* fake(const char* name) {
    // Reads a symbol of the loaded fake library, so a test can inspect what the driver handed it.
    return loadedSymbol<T>("libmagfake.so", name);
  }
};

TEST_F(Magnetometer, ConstructionHandsTheBiasToTheLibraryAndTheKernel) {
  ASSERT_TRUE(handset_->writeFile("/data/vendor/sensor/mag_bias.json",
                                  "{ \"mag_bias\": [0.5, -0.25, 1] }"));
  ASSERT_TRUE(handset_->writeFile("/data/vendor/sensor/mag_cali.json",
                                  "{ \"mag_cali\": [1, 2, 3, 4, 5, -6] }"));
  MagneticSensor mag;
  // The raw kernel words are divided by this divisor: 2200 counts give 22 µT.
  EXPECT_EQ(mag.divisor(), 100);
  float* offset = fake<float>("fake_offset_set");
  ASSERT_NE(offset, nullptr);
  // The library receives the bias as read from the file, unscaled.
  EXPECT_EQ(offset[0], 0.5f);
  EXPECT_EQ(offset[1], -0.25f);
  EXPECT_EQ(offset[2], 1.0f);
  ASSERT_TRUE(sim_->waitForWrites(1, 2000ms));
  auto writes = sim_->attributeWrites();
  ASSERT_EQ(writes.back().attribute, "magcali");
  // The kernel payload is nine int32: the bias times the divisor (0.5 gives 50, -0.25 gives -25, 1
  // gives 100), then the six calibration values.
  const int32_t expected[9] = {50, -25, 100, 1, 2, 3, 4, 5, -6};
  ASSERT_EQ(writes.back().bytes.size(), sizeof expected);
  EXPECT_EQ(memcmp(writes.back().bytes.data(), expected, sizeof expected), 0);
}

TEST_F(Magnetometer, DataRunsThroughTheLibraryAndAChangedAccuracySavesTheOffset) {
  MagneticSensor mag;
  kv::LogCapture capture;
  ASSERT_TRUE(sim_->writeRecords("mag", {record(0, 2200, 500, -4000, 1, 5000),
                                         record(0, 2200, 500, -4000, 1, 6000)}));
  sensors_event_t out[4];
  ASSERT_EQ(readSome(mag, out, 4), 2);
  EXPECT_EQ(out[0].version, 104);
  EXPECT_EQ(out[0].sensor, 1);
  EXPECT_EQ(out[0].type, SENSOR_TYPE_MAGNETIC_FIELD);
  EXPECT_EQ(out[0].timestamp, 5000);  // the kernel's time, not the library's
  // The fake doubles the field of (22, 5, -40) µT and raises the status.
  EXPECT_FLOAT_EQ(out[0].magnetic.x, 44.0f);
  EXPECT_FLOAT_EQ(out[0].magnetic.y, 10.0f);
  EXPECT_FLOAT_EQ(out[0].magnetic.z, -80.0f);
  EXPECT_EQ(out[0].magnetic.status, 2);
  // The offset is written in the same "%f" layout that json_test expects.
  EXPECT_EQ(file("/data/vendor/sensor/mag_bias.json"),
            "{\n  \"mag_bias\": [\n      1.500000,\n      -2.500000,\n      3.500000\n    ]\n}");
  // The second record keeps the accuracy: the offset is saved once.
  EXPECT_EQ(capture.count("write bias: [1.500000, -2.500000, 3.500000]\n"), 1u);
}

TEST_F(Magnetometer, UnboundLibraryGivesAZeroField) {
  // With no library info, no library is bound: the field and status stay zero and nothing is
  // saved.
  ASSERT_TRUE(sim_->removeMagLibInfo());
  MagneticSensor mag;
  ASSERT_TRUE(sim_->writeRecord("mag", record(0, 2200, 500, -4000, 3)));
  sensors_event_t out[1];
  ASSERT_EQ(readSome(mag, out, 1), 1);
  EXPECT_EQ(out[0].magnetic.x, 0.0f);
  EXPECT_EQ(out[0].magnetic.z, 0.0f);
  EXPECT_EQ(out[0].magnetic.status, 0);
  EXPECT_EQ(file("/data/vendor/sensor/mag_bias.json"), "");  // nothing to save
}

TEST_F(Magnetometer, BiasAndCalibrationRecordsAreSavedWithoutEvents) {
  MagneticSensor mag;
  kv::LogCapture capture;
  kv::sim::SensorRecord cali = record(3, 1, 2, 3);
  // A calibration record carries six words, 1 to 6, in word[0] to word[5].
  cali.word[3] = 4, cali.word[4] = 5, cali.word[5] = 6;
  // The bias words 150, -300 and 0 divided by 100 give 1.5, -3.0 and 0, as saved below. Action 7
  // is logged as unknown.
  ASSERT_TRUE(sim_->writeRecords("mag", {record(2, 150, -300, 0), cali, record(7, 0, 0, 0),
                                         record(1, 0, 0, 0)}));
  sensors_event_t out[4];
  // The bias, calibration and unknown records produce no events.
  ASSERT_EQ(readSome(mag, out, 4), 1);  // the flush answer only
  EXPECT_EQ(out[0].type, SENSOR_TYPE_META_DATA);
  EXPECT_EQ(out[0].meta_data.sensor, 1);
  EXPECT_EQ(file("/data/vendor/sensor/mag_bias.json"),
            "{\n  \"mag_bias\": [\n      1.500000,\n      -3.000000,\n      0.000000\n    ]\n}");
  EXPECT_EQ(file("/data/vendor/sensor/mag_cali.json"),
            "{\n  \"mag_cali\": [\n      1,\n      2,\n      3,\n      4,\n      5,\n      6\n    ]\n}");
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "Magnetic",
                               "write cali parameter: [1, 2, 3, 4, 5, 6]\n"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Magnetic", "unknow action\n"));
}

// With the handset's library and a saved calibration: the events carry the
// field less the saved hard-iron offset, with accuracy 3 from the start.
TEST_F(Magnetometer, HandsetLibraryCalibratesTheEvents) {
  // Binds the handset's own library, so the saved file below is what gives the centre offset.
  ASSERT_TRUE(sim_->setMagLibInfo("calmodule_vxmR410", 1, 0x4d));
  // Thirteen int32: centre (300, -200, 150) counts of 1/31.25 uT, identity
  // matrix, radius 1562.
  const int32_t saved[13] = {300, -200, 150, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1562};
  ASSERT_TRUE(handset_->writeFile("/vendor/nvcfg/sensor/wex.json",
                                  std::string(reinterpret_cast<const char*>(saved), sizeof saved)));
  MagneticSensor mag;
  // Field (0, 25, -43.3) uT plus the offset (9.6, -6.4, 4.8) uT, divisor 100.
  std::vector<kv::sim::SensorRecord> records;
  // 960, 1860 and -3850 divided by 100 give (9.6, 18.6, -38.5) µT. Less the offset of 300, -200
  // and 150 counts over 31.25, that is (9.6, -6.4, 4.8), this yields (0, 25, -43.3).
  for (int i = 0; i < 50; ++i) records.push_back(record(0, 960, 1860, -3850, 1, 1000 + i));
  ASSERT_TRUE(sim_->writeRecords("mag", records));
  std::vector<sensors_event_t> events;
  sensors_event_t out[64];
  // A read may return fewer than all pending events, so up to 100 reads collect the 50.
  for (int tries = 0; tries < 100 && events.size() < 50; ++tries) {
    int n = readSome(mag, out, 64);
    events.insert(events.end(), out, out + n);
  }
  ASSERT_EQ(events.size(), 50u);
  for (const sensors_event_t& e : events) EXPECT_EQ(e.magnetic.status, 3);
  // The library's 50-sample average has filled at the 50th sample.
  EXPECT_NEAR(events.back().magnetic.x, 0.0f, 0.1f);
  EXPECT_NEAR(events.back().magnetic.y, 25.0f, 0.1f);
  EXPECT_NEAR(events.back().magnetic.z, -43.3f, 0.1f);
  // The first event is one fiftieth of the settled field under the 50-sample average.
  EXPECT_NEAR(events.front().magnetic.y, 25.0f / 50, 0.1f);  // ramping up from zero
}

TEST_F(Magnetometer, EnableTellsTheLibraryAfterTheKernel) {
  MagneticSensor mag;
  // Clearing after the construction's magcali write leaves the enable's write first in the list.
  ASSERT_TRUE(sim_->waitForWrites(1, 2000ms));  // the construction's payload
  sim_->clearWrites();
  ASSERT_EQ(mag.enable(1, 1), 0);
  EXPECT_EQ(*fake<int>("fake_enable"), 1);
  ASSERT_TRUE(sim_->waitForWrites(1, 2000ms));
  EXPECT_EQ(sim_->attributeWrites().front().attribute, "magactive");
  // The enable attribute receives two bytes, "1" and a NUL.
  EXPECT_EQ(sim_->attributeWrites().front().bytes, std::string("1\0", 2));
  EXPECT_EQ(mag.setDelay(1, 20000000), 0);
}

TEST(MagnetometerMissing, OperationsFailWithTheirMessages) {
  // A bare handset has no device, so every operation returns -1 and getFd gives -1.
  auto handset = kv::sim::Handset::createBare();
  kv::LogCapture capture;
  {
    MagneticSensor mag;
    EXPECT_EQ(mag.getFd(), -1);
    EXPECT_EQ(mag.enable(1, 1), -1);
    EXPECT_EQ(mag.batch(1, 0, 20000000, 0), -1);
    EXPECT_EQ(mag.flush(1), -1);
    EXPECT_EQ(mag.setDelay(1, 20000000), -1);
  }
  // Each message may be logged at either error or info level, so both are accepted.
  for (const char* text : {"no magntic enable attr\r\n", "no enable attr\r\n",
                           "no handle: 1 flush control attr\n", "no MAG setDelay control attr\r\n",
                           "no cali attr\r\n", "read cali: [0, 0, 0, 0, 0, 0]\n"})
    EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "Magnetic", text) ||
                capture.contains(ANDROID_LOG_INFO, "Magnetic", text))
        << text;
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "VendorInterface", "open vendor libinfo fail\n"));
  // This plain TEST has no fixture teardown, so it destroys the singletons the construction left
  // behind itself.
  destroyDriverSingletons();
  SensorList::destroyInstance();
}

}  // namespace
