// The calibration front-end: binding the magnetometer library that
// "maglibinfo" names, the calls through its table, and the time steps of the
// accelerometer and gyroscope run operations.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "SensorCalibration.h"
#include "SensorList.h"
#include "VendorInterface.h"
#include "ZyrInterface.h"
#include "kv/logcapture.h"
#include "sim_fixture.h"

namespace {

// What the fake library (libmagfake.so) recorded.
template <typename T>
T* fakeSymbol(const char* name) {
  // Reads a variable of the already loaded fake library, which records what the front-end passed
  // to it.
  return loadedSymbol<T>("libmagfake.so", name);
}

class FrontEnd : public SimulatedKernelTest {
 protected:
};

struct Binding {
  const char* name;
  // The record field holds the raw file bytes.
  std::string record;  // bytes of "maglibinfo"; "-" for no file
  const char* message;  // logged by the front-end
  int times;            // how often
};
// Lets gtest name each case by its name field.
void PrintTo(const Binding& b, std::ostream* os) { *os << b.name; }

std::string libInfo(const std::string& name, int32_t layout = 0, int32_t device = 0) {
  LibInfo info{};
  // The copy stops at the field's size, so a 64-character name leaves no terminating NUL.
  memcpy(info.name, name.data(), std::min(name.size(), sizeof info.name));
  info.layout = layout;
  info.deviceId = device;
  return std::string(reinterpret_cast<const char*>(&info), sizeof info);
}

class BindingFailure : public FrontEnd, public ::testing::WithParamInterface<Binding> {};

// Every failure leaves the interface unbound with its message; nothing outside
// the library search path is ever loaded.
TEST_P(BindingFailure, StaysUnboundWithItsMessage) {
  const Binding& b = GetParam();
  // "-" removes the file instead of writing bytes.
  if (b.record == "-") ASSERT_TRUE(sim_->removeMagLibInfo());
  else ASSERT_TRUE(sim_->setMagLibInfoBytes(b.record));
  kv::LogCapture capture;
  VendorInterface* vendor = VendorInterface::getInstance();
  EXPECT_FALSE(vendor->isBound());
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "VendorInterface", "VendorInterface constructor."));
  // Counts exact matches, because some failures are logged twice.
  size_t seen = 0;
  for (const auto& e : capture.entries())
    if (e.tag == "VendorInterface" && e.text == b.message) ++seen;
  EXPECT_EQ(seen, static_cast<size_t>(b.times));
  EXPECT_FALSE(capture.contains(ANDROID_LOG_INFO, "VendorInterface", "get lib_interface success."));
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, BindingFailure,
    ::testing::Values(
        Binding{"NoRecord", "-", "open vendor libinfo fail\n", 1},
        Binding{"EmptyRecord", "", "read libinfo err, len = 0\n", 1},
        Binding{"NameOf58", libInfo(std::string(58, 'a')), "invalid libname, length too long\n", 2},
        // No NUL in the name field: cut at its 64th byte, 63 characters remain.
        Binding{"NameFillsTheRecord", libInfo(std::string(64, 'b')),
                "invalid libname, length too long\n", 2},
        Binding{"NameIsAPath", libInfo("/../../tmp/x"), "invalid libname, not a file name\n", 1},
        Binding{"NameHasADirectory", libInfo("../magfake"), "invalid libname, not a file name\n", 1},
        Binding{"MissingLibrary", libInfo("nosuchlib"), "get lib_interface fail dlopen operation.\n", 1},
        // A library of the search path without the table.
        Binding{"MissingSymbol", libInfo("imucalib"), "get lib_interface fail dlsym operation.\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A library that loads but lacks the table must be closed again. The check compares with the state
// before, as the library may already have been loaded.
TEST_F(FrontEnd, MissingSymbolLeavesNoLibraryLoaded) {
  ASSERT_TRUE(sim_->setMagLibInfoBytes(libInfo("kvroot")));
  bool before = isLoaded("libkvroot.so");
  VendorInterface::getInstance();
  EXPECT_EQ(isLoaded("libkvroot.so"), before);
}

// While unbound, every call returns -1 and leaves its output record and offset array exactly as
// given.
TEST_F(FrontEnd, UnboundCallsAnswerMinusOneAndLeaveTheRecords) {
  ASSERT_TRUE(sim_->removeMagLibInfo());
  VendorInterface* vendor = VendorInterface::getInstance();
  sensorData in{}, out{};
  in.data[0] = 5;
  out.data[0] = 42;
  out.status = 7;
  EXPECT_EQ(vendor->magCalibration(&in, &out), -1);
  EXPECT_EQ(vendor->getOrientation(&out), -1);
  EXPECT_EQ(vendor->setAccData(&in), -1);
  EXPECT_EQ(vendor->magEnableLib(1), -1);
  EXPECT_EQ(vendor->magInitLib(), -1);
  float offset[3] = {9, 9, 9};
  EXPECT_EQ(vendor->getMagOffset(offset), -1);
  EXPECT_EQ(offset[0], 9);
  EXPECT_EQ(out.data[0], 42);
  EXPECT_EQ(out.status, 7);
}

class BoundFrontEnd : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    if (HasFatalFailure()) return;
    // Layout 3 and device 7 are the values the fake must receive at binding.
    ASSERT_TRUE(sim_->setMagLibInfo("magfake", 3, 7));
    vendor_ = VendorInterface::getInstance();
    ASSERT_TRUE(vendor_->isBound());
  }
  VendorInterface* vendor_ = nullptr;
};

TEST_F(BoundFrontEnd, InitLibGetsTheKernelsNumbers) {
  auto* params = fakeSymbol<LibInitParams>("fake_init_params");
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->layout, 3);
  EXPECT_EQ(params->deviceId, 7);
  EXPECT_EQ(params->hwGyro, SensorList::getInstance()->hwGyroSupported() ? 1 : 0);
  // Binding already ran initLib once; this call answers 0 and the fake's counter stays at 1.
  EXPECT_EQ(vendor_->magInitLib(), 0);  // initLib ran at binding; not again
  EXPECT_EQ(*fakeSymbol<int>("fake_init_calls"), 1);
}

TEST_F(BoundFrontEnd, CalibrationCopiesTheWholeResult) {
  sensorData in{}, out{};
  in.timestamp = 100;
  in.data[0] = 1, in.data[1] = 2, in.data[2] = 3;
  in.status = -2;
  EXPECT_EQ(vendor_->magCalibration(&in, &out), 0);
  // The expected values are what the fake writes back: timestamp 100 returns as 101 and data[0] 1
  // as 2. Checking data[5] shows all six values are copied, not three.
  EXPECT_EQ(out.timestamp, 101);
  EXPECT_EQ(out.data[0], 2);
  EXPECT_EQ(out.data[2], 6);
  EXPECT_EQ(out.data[5], 9);
  EXPECT_EQ(out.status, -1);  // the int8 status went in sign-extended
}

struct Getter {
  const char* name;
  int (VendorInterface::*call)(sensorData*);
  // Copied is how many leading data values the fake fills with 1, 2, 3 and so on.
  int result;  // -1: the fake's entry is empty
  int copied;  // data values copied back
};
void PrintTo(const Getter& g, std::ostream* os) { *os << g.name; }

class Getters : public BoundFrontEnd, public ::testing::WithParamInterface<Getter> {};

TEST_P(Getters, CopyTheirValuesOrLeaveTheRecord) {
  const Getter& g = GetParam();
  sensorData out{};
  // Preset to -1 so any slot left untouched shows up.
  for (float& v : out.data) v = -1;
  EXPECT_EQ((vendor_->*g.call)(&out), g.result);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(out.data[i], i < g.copied ? i + 1 : -1) << "data[" << i << "]";
  // When anything is copied the fake also sets timestamp 11; otherwise it keeps its
  // value-initialised 0.
  EXPECT_EQ(out.timestamp, g.copied ? 11 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, Getters,
    ::testing::Values(Getter{"Orientation", &VendorInterface::getOrientation, 5, 3},
                      Getter{"RotationVector", &VendorInterface::getRotationVector, 5, 5},
                      Getter{"Gravity", &VendorInterface::getGravity, -1, 0},
                      Getter{"GeoMagnetic", &VendorInterface::getGeoMagnetic, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoundFrontEnd, FacadeForwardsToTheLibrary) {
  SensorCalibration* calibration = SensorCalibration::getInstance();
  // The 7 is the fake's own return value, passed straight through.
  EXPECT_EQ(calibration->magEnableCalibration(1), 7);
  EXPECT_EQ(*fakeSymbol<int>("fake_enable"), 1);
  sensorData s{};
  s.data[0] = 4, s.data[1] = 5, s.data[2] = 6;
  calibration->magSetCalibration(&s);
  EXPECT_EQ(fakeSymbol<float>("fake_offset_set")[2], 6);
  sensorData got{};
  EXPECT_EQ(calibration->magGetCalibration(&got), 0);
  // 1.5 and -2.5 are the offset the fake reports.
  EXPECT_EQ(got.data[0], 1.5f);
  EXPECT_EQ(got.data[1], -2.5f);
  s.timestamp = 77;
  calibration->magSetAccData(&s);
  EXPECT_EQ(fakeSymbol<libSensorData>("fake_last_acc")->timestamp, 77);
  EXPECT_EQ(calibration->magSetGyroData(&s), -1);  // the fake has no gyroscope entry
}

TEST_F(BoundFrontEnd, DestroyingUnloadsTheLibrary) {
  // Binding keeps the library loaded until the instance is destroyed.
  EXPECT_TRUE(isLoaded("libmagfake.so"));
  VendorInterface::destroyInstance();
  EXPECT_FALSE(isLoaded("libmagfake.so"));
}

struct Step {
  const char* name;
  int64_t last;
  int64_t now;
  int32_t dt;
};
void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class TimeSteps : public ::testing::TestWithParam<Step> {};

TEST_P(TimeSteps, FitThirtyTwoBitsWithoutWrapping) {
  EXPECT_EQ(ZyrInterface::timeStep(GetParam().last, GetParam().now), GetParam().dt);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, TimeSteps,
    ::testing::Values(Step{"FirstSample", 0, 123456789, 0},
                      Step{"FiveMilliseconds", 1000000000, 1005000000, 5000000},
                      Step{"LongestThatFits", 1000, 1000 + int64_t{INT32_MAX}, INT32_MAX},
                      // 2.5 s would wrap to a negative step in 32 bits.
                      Step{"GapSaturates", 1000000000, 3500000000, INT32_MAX},
                      Step{"BackInTime", 2000000000, 1000000000, 0},
                      Step{"ExtremeStamps", INT64_MIN, INT64_MAX, INT32_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontEnd, RunOperationsKeepTheirOwnPreviousSample) {
  ZyrInterface* zyr = ZyrInterface::getInstance();
  zyr->gyroInitCalibration();
  zyr->accInitCalibration();
  sensorData in{}, out{};
  in.timestamp = 1000000000;
  // This sets only the gyroscope's last stamp.
  zyr->gyroRunCalibration(&in, &out);
  EXPECT_EQ(out.timestamp, in.timestamp);
  in.timestamp = 1005000000;
  // The accelerometer's own last stamp is still 0, so its step is 0, not the 5000000 since the
  // gyroscope sample.
  zyr->accRunCalibration(&in, &out);  // the accelerometer's first sample
  in.data[0] = 0.25f;
  zyr->accRunCalibration(&in, &out);
  EXPECT_EQ(out.timestamp, 1005000000);
  EXPECT_FLOAT_EQ(out.data[0], 0.25f);  // no bias given: the sample itself
}

}  // namespace
