// The per-sample pipeline: moving averages, pitch and roll, the heading with
// its smoothing and snapping, and a zero accelerometer vector.
#include <cmath>

#include "magcal_fixture.h"

namespace magcal_test {
namespace {

const MagLibApiInterface& api = MAG_LIB_API_INTERFACE;

// A magnetic event whose level heading is `degrees`.
sensors_event_t fieldWithHeading(double degrees) {
  sensors_event_t e{};
  e.type = SENSOR_TYPE_MAGNETIC_FIELD;
  double h = degrees * M_PI / 180.0;
  e.data[0] = static_cast<float>(-30.0 * std::sin(h));
  e.data[1] = static_cast<float>(30.0 * std::cos(h));
  e.data[2] = -40.0f;
  return e;
}

sensors_event_t accelEvent(float x, float y, float z) {
  sensors_event_t e{};
  e.type = SENSOR_TYPE_ACCELEROMETER;
  e.data[0] = x;
  e.data[1] = y;
  e.data[2] = z;
  return e;
}

TEST_F(MagcalTest, MovingAverageReachesAConstantFieldAtTheFiftiethSample) {
  bind();
  const libSensorData in{1, 20.0f, 0.0f, -40.0f, 3};
  for (int k = 1; k <= 50; ++k) {
    sensorData out{};
    api.doCaliApi(&in, &out);
    // The history starts at zero: sample k is k/50 of the field.
    EXPECT_FLOAT_EQ(20.0f * k / 50, out.data[0]) << k;
    EXPECT_FLOAT_EQ(-40.0f * k / 50, out.data[2]) << k;
    if (k == 49) {
      EXPECT_NE(20.0f, out.data[0]);
    }
    if (k == 50) {
      EXPECT_EQ(20.0f, out.data[0]);
      EXPECT_EQ(0.0f, out.data[1]);
      EXPECT_EQ(-40.0f, out.data[2]);
    }
  }
}

TEST_F(MagcalTest, LevelDeviceHeading) {
  const struct {
    float field[3];
    float heading;
  } cases[] = {{{0, 30, -40}, 0}, {{-30, 0, -40}, 90}, {{0, -30, -40}, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    magcal_reset_state();
    magcal_clock_ms = fakeClockMs;
    bind();
    const libSensorData acc{10, 0.0f, 0.0f, 9.8f, 0};
    const libSensorData mag{10, c.field[0], c.field[1], c.field[2], 0};
    for (int i = 0; i < 60; ++i) {
      api.caliApiSetAccData(&acc);
      api.doCaliApi(&mag, nullptr);
    }
    EXPECT_NEAR(0.0, ipitch, 1e-4);
    EXPECT_NEAR(0.0, iroll, 1e-4);
    EXPECT_NEAR(c.heading, mOrientationEvent.data[0], 1e-3);
    sensorData out{};
    api.getOrientation(&out);
    EXPECT_EQ(c.heading, out.data[0]);
    EXPECT_EQ(10, out.timestamp);
  }
}

TEST_F(MagcalTest, PitchAndRollFromTheAccelerometer) {
  const struct {
    float acc[3];
    float pitch, roll;
  } cases[] = {
      {{0.0f, -4.9f, 8.4870488f}, 30, 0},   // nose up 30 degrees
      {{4.9f, 0.0f, 8.4870488f}, 0, -30},
      {{0.0f, -9.8f, 0.0f}, 90, 0},        // upright: |y| / n rounds to exactly 1
  };
  for (const auto& c : cases) {
    sensors_event_t e = accelEvent(c.acc[0], c.acc[1], c.acc[2]);
    EXPECT_EQ(1, push2mcal(&e, 0));
    EXPECT_NEAR(c.pitch, ipitch, 1e-3);
    EXPECT_NEAR(c.roll, iroll, 1e-3);
  }
}

// Eight equal headings average to themselves; the mean is then pulled toward
// the nearest multiple of 45 degrees.
TEST_F(MagcalTest, HeadingSnapsTowardMultiplesOf45) {
  const struct {
    double mean, reported;
  } cases[] = {{47, 46}, {57, 53}, {62, 60.5}, {32, 35.5}, {0, 0}, {200, 200}};
  for (const auto& c : cases) {
    sensors_event_t e = fieldWithHeading(c.mean);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(1, push2mcal(&e, 0));
    EXPECT_NEAR(c.reported, iheading, 1e-3) << c.mean;
    EXPECT_EQ(iheading, mPendingEvent.data[0]);
  }
}

TEST_F(MagcalTest, HeadingsAroundNorthAverageToNorth) {
  sensors_event_t west = fieldWithHeading(359), east = fieldWithHeading(1);
  for (int i = 0; i < 16; ++i) {
    push2mcal(i % 2 ? &east : &west, 0);
    if (i >= 7) {
      double fromNorth = std::min<double>(std::fabs(iheading), std::fabs(360.0 - iheading));
      EXPECT_LT(fromNorth, 0.5) << i << ": " << iheading;
    }
  }
}

// A zero vector has no direction: pitch and roll stay, and no NaN reaches the
// heading (whose snapping converts the mean to an integer).
TEST_F(MagcalTest, ZeroAccelerometerKeepsPitchRollAndHeadingFinite) {
  sensors_event_t tilted = accelEvent(0.0f, -4.9f, 8.4870488f);
  push2mcal(&tilted, 0);
  float pitch = ipitch, roll = iroll;
  sensors_event_t zero = accelEvent(0, 0, 0);
  EXPECT_EQ(1, push2mcal(&zero, 0));
  EXPECT_EQ(pitch, ipitch);
  EXPECT_EQ(roll, iroll);

  // Through the table: a library that never saw an accelerometer sample.
  magcal_reset_state();
  magcal_clock_ms = fakeClockMs;
  bind();
  const libSensorData mag{1, 10.0f, 20.0f, -30.0f, 0};
  for (int i = 0; i < 10; ++i) api.doCaliApi(&mag, nullptr);
  EXPECT_EQ(0.0f, ipitch);
  EXPECT_EQ(0.0f, iroll);
  EXPECT_TRUE(std::isfinite(iheading));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(mOrientationEvent.data[i]));
}

TEST_F(MagcalTest, OtherEventTypesAreNotTaken) {
  sensors_event_t e = accelEvent(1, 2, 3);
  e.type = SENSOR_TYPE_GYROSCOPE;
  e.timestamp = 55;
  EXPECT_EQ(0, push2mcal(&e, 0));
  EXPECT_EQ(0, mPendingEvent.timestamp);
}

}  // namespace
}  // namespace magcal_test
