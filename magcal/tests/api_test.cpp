// The function table: the entries that do nothing, initLib, getOrientation,
// samples that are not finite, and what the shared library exports.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "magcal_fixture.h"

namespace magcal_test {
namespace {

// All table entries are called through this reference to the exported table.
const MagLibApiInterface& api = MAG_LIB_API_INTERFACE;

TEST_F(MagcalTest, StubEntriesReturnZeroAndWriteNothing) {
  struct Case {
    const char* name;
    std::function<int(void* record)> call;
  };
  // Each entry gets a record it could write into, so writes show up as well as return values.
  const Case cases[] = {
      {"enableLib", [](void*) { return api.enableLib(1); }},
      {"caliApiGetOffset", [](void* r) { return api.caliApiGetOffset(static_cast<float*>(r)); }},
      {"caliApiSetOffset", [](void* r) { return api.caliApiSetOffset(static_cast<float*>(r)); }},
      {"caliApiSetGyroData",
       [](void* r) { return api.caliApiSetGyroData(static_cast<libSensorData*>(r)); }},
      {"caliApiSetMagData",
       [](void* r) { return api.caliApiSetMagData(static_cast<libSensorData*>(r)); }},
      {"getGravity", [](void* r) { return api.getGravity(static_cast<sensorData*>(r)); }},
      {"getRotationVector", [](void* r) { return api.getRotationVector(static_cast<sensorData*>(r)); }},
      {"getLinearaccel", [](void* r) { return api.getLinearaccel(static_cast<sensorData*>(r)); }},
      {"getGameRotationVector",
       [](void* r) { return api.getGameRotationVector(static_cast<sensorData*>(r)); }},
      {"getGeoMagnetic", [](void* r) { return api.getGeoMagnetic(static_cast<sensorData*>(r)); }},
      {"getVirtualGyro", [](void* r) { return api.getVirtualGyro(static_cast<sensorData*>(r)); }},
  };
  bind();
  EXPECT_EQ(nullptr, api.unused);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is zeroed and sized as a sensorData, and a stub must return 0 and leave every
    // byte zero.
    alignas(8) unsigned char record[sizeof(sensorData)] = {};
    unsigned char zeroed[sizeof record] = {};
    EXPECT_EQ(0, c.call(record));
    EXPECT_EQ(0, memcmp(record, zeroed, sizeof record));
  }
  // Offsets and point count still zero show no stub fed samples into the calibration.
  EXPECT_EQ(0, ofsX);  // nothing reached the calibration either
  EXPECT_EQ(0, calPointCount);
}

TEST_F(MagcalTest, InitLibSetsUpEventsLayoutAndFreshCalibration) {
  bind();
  // After bind, layout 3 and device id 7 are expected to have been stored by VXM_GetLayout.
  EXPECT_EQ(3, g_layout);
  EXPECT_EQ(7, g_devID);
  const struct {
    const sensors_event_t* event;
    int sensor, type;
  } events[] = {{&mAccelEvent, 0, 1}, {&mMagneticEvent, 1, 2}, {&mOrientationEvent, 2, 3}};
  for (const auto& e : events) {
    // init_event sets version to sizeof(sensors_event_t), 104 bytes here.
    EXPECT_EQ(104, e.event->version);
    EXPECT_EQ(e.sensor, e.event->sensor);
    EXPECT_EQ(e.type, e.event->type);
  }
  EXPECT_EQ(0, lastStatus);
  EXPECT_EQ(1000, Kxx);
  EXPECT_EQ(1000, Kzz);
  EXPECT_EQ(1562, fieldRadius);
  EXPECT_EQ(1, IsFirstCalAfterReboot);
  EXPECT_EQ(-1.0f, iheading);
}

TEST_F(MagcalTest, GetOrientationTruncatesTowardZero) {
  const struct {
    float in[3];
    float out[3];
  } cases[] = {
      {{123.9f, -0.6f, 45.5f}, {123, 0, 45}},
      {{359.99f, -89.9f, 0.4f}, {359, -89, 0}},
  };
  for (const auto& c : cases) {
    // The timestamp comes from the accelerometer event, and the angles and status come from the
    // orientation event.
    mAccelEvent.timestamp = 777;
    for (int i = 0; i < 3; ++i) mOrientationEvent.data[i] = c.in[i];
    mOrientationEvent.orientation.status = 2;
    sensorData out{};
    EXPECT_EQ(0, api.getOrientation(&out));
    EXPECT_EQ(777, out.timestamp);
    EXPECT_EQ(2, out.status);
    for (int i = 0; i < 3; ++i) {
      // Truncation toward zero: 123.9 gives 123 and -89.9 gives -89, while -0.6 gives 0 rather
      // than -1.
      EXPECT_EQ(c.out[i], out.data[i]) << i;
      if (c.out[i] == 0) {
        // -0.6 truncated could yield -0.0, which compares equal to 0, so the sign bit is checked
        // separately.
        EXPECT_FALSE(std::signbit(out.data[i])) << "no negative zero, axis " << i;
      }
    }
  }
}

// The state a sample may change, as bytes.
std::vector<uint8_t> stateBytes() {
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const auto& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  };
  add(mAccelEvent), add(mMagneticEvent), add(mOrientationEvent), add(mPendingEvent);
  add(fAccX), add(fAccY), add(fAccZ), add(fMagX), add(fMagY), add(fMagZ);
  add(ipitch), add(iroll), add(iheading), add(filter_ori);
  add(ofsX), add(ofsY), add(ofsZ), add(lastStatus), add(nDiffAccuracy_3D);
  add(pitch_old), add(roll_old), add(levelCount), add(calPoints), add(calPointCount);
  add(lastCollectTime);
  return bytes;
}

TEST_F(MagcalTest, NonFiniteMagneticSampleChangesNothingAndRepeatsLastResult) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const libSensorData bad[] = {
      {1, nan, 0, 0, 0}, {1, 0, inf, 0, 0}, {1, 0, 0, -inf, 0},
      {1, 3e38f, 0, 0, 0},  // finite in uT, infinite in counts
  };
  bind();
  libSensorData acc{5, 1.0f, 2.0f, 9.0f, 0};
  api.caliApiSetAccData(&acc);
  libSensorData good{6, 20.0f, 5.0f, -40.0f, 3};
  sensorData last{};
  // Five good samples give a last result that each bad sample must reproduce.
  for (int i = 0; i < 5; ++i) api.doCaliApi(&good, &last);
  for (const libSensorData& in : bad) {
    SCOPED_TRACE(in.x);
    std::vector<uint8_t> before = stateBytes();
    sensorData out{};
    // Each bad sample must return 0, leave every tracked byte unchanged and output a copy of the
    // last good result.
    EXPECT_EQ(0, api.doCaliApi(&in, &out));
    EXPECT_EQ(before, stateBytes());
    EXPECT_EQ(0, memcmp(&last, &out, sizeof out));
  }
}

TEST_F(MagcalTest, NonFiniteAccelerometerSampleIsIgnored) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const libSensorData bad[] = {{9, nan, 0, 9.8f, 0}, {9, 0, -inf, 9.8f, 0}, {9, 0, 0, inf, 0}};
  bind();
  libSensorData good{5, 1.0f, -2.0f, 9.0f, 0};
  EXPECT_EQ(0, api.caliApiSetAccData(&good));
  for (const libSensorData& in : bad) {
    EXPECT_EQ(0, api.caliApiSetAccData(&in));
    // Timestamp 5 and the good sample's values stay, so a non-finite sample never overwrites the
    // stored event.
    EXPECT_EQ(5, mAccelEvent.timestamp);
    EXPECT_EQ(1.0f, mAccelEvent.data[0]);
    EXPECT_EQ(-2.0f, mAccelEvent.data[1]);
    EXPECT_EQ(9.0f, mAccelEvent.data[2]);
  }
}

// The built library as the sensor module loads it: the table under its name,
// the named functions, and none of the state or test hooks.
TEST(MagcalLibrary, ExportsTheTableAndNamedFunctionsOnly) {
  // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here rather than at
  // first call.
  void* lib = dlopen(MAGCAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  auto* table = static_cast<const MagLibApiInterface*>(dlsym(lib, MAG_LIB_API_SYMBOL));
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(nullptr, table->unused);
  EXPECT_NE(nullptr, table->initLib);
  EXPECT_NE(nullptr, table->doCaliApi);
  EXPECT_NE(nullptr, table->getVirtualGyro);
  sensorData out{};
  // Calls through the loaded table, so the stubs work in the built library, not only in the test
  // binary.
  EXPECT_EQ(0, table->getGravity(&out));
  for (const char* name : {"VXM_Init", "push2mcal", "get_Picth_Roll", "process", "mcal",
                           "ical_computeCalibration", "update_offset", "em_center"})
    EXPECT_NE(nullptr, dlsym(lib, name)) << name;
  // State, test hooks and the internal entry points must stay hidden; only the table reaches them.
  for (const char* name : {"magcal_reset_state", "magcal_clock_ms", "ofsX", "calPoints",
                           "storeCalibrationToFile", "doCaliApi"})
    EXPECT_EQ(nullptr, dlsym(lib, name)) << name;
  dlclose(lib);
}

}  // namespace
}  // namespace magcal_test
