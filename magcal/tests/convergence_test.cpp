// The library fed as the sensor module feeds it while the simulated handset is
// turned through all orientations with a hard-iron offset and noise, then held
// still at known headings: the offset converges, the accuracy reaches 3, the
// headings come out right, and a fresh start takes the saved calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "magcal_fixture.h"
#include "sim/handset_motion.h"

namespace magcal_test {
namespace {

constexpr double kCountsPerUt = 31.25;
constexpr int64_t kPeriodNs = 20000000;  // 50 Hz, as the fusion drivers ask for

// The library's clock follows the simulated time.
int64_t gMotionNowMs = 0;
int64_t motionClockMs() { return gMotionNowMs; }

class Convergence : public MagcalTest {
 protected:
  void SetUp() override {
    MagcalTest::SetUp();
    if (HasFatalFailure()) return;
    kv::sim::MotionParams params;
    // (300, -200, 150) counts of the library.
    params.hardIronUt[0] = 300 / kCountsPerUt;
    params.hardIronUt[1] = -200 / kCountsPerUt;
    params.hardIronUt[2] = 150 / kCountsPerUt;
    params.magNoiseUt = 0.3;
    params.headingsDeg = {0, 90, 200, 315};
    motion = std::make_unique<kv::sim::HandsetMotion>(params);
    magcal_clock_ms = motionClockMs;
    gMotionNowMs = 5000000;
  }

  // One accelerometer and one magnetometer sample at t seconds.
  sensorData step(double t) {
    gMotionNowMs = 5000000 + static_cast<int64_t>(std::llround(t * 1000));
    float acc[3], mag[3];
    motion->accelerometer(t, acc);
    motion->magnetometer(t, mag);
    const int64_t stamp = static_cast<int64_t>(std::llround(t * 1e9));
    libSensorData a{stamp, acc[0], acc[1], acc[2], 3};
    libSensorData m{stamp, mag[0], mag[1], mag[2], 3};
    sensorData out{};
    MAG_LIB_API_INTERFACE.caliApiSetAccData(&a);
    MAG_LIB_API_INTERFACE.doCaliApi(&m, &out);
    return out;
  }

  std::unique_ptr<kv::sim::HandsetMotion> motion;
};

TEST_F(Convergence, OffsetAccuracyAndHeadings) {
  bind();
  const double turn = motion->params().turnSeconds;
  int8_t status = 0;
  double t = 0;
  for (; t < turn; t += kPeriodNs / 1e9) status = step(t).status;
  EXPECT_EQ(status, 3);
  // Tolerance: the noise is +-0.3 uT, about +-9.4 counts, uniform; a least
  // squares centre over at least 32 well-spread points, averaged over up to
  // four accepted fits, is off by a few counts (2 in this scene). 20 counts,
  // about twice the noise amplitude, keeps a margin; a fit accepted by mistake
  // is off by far more, as the consistency rule lets fits differ by 157.
  EXPECT_NEAR(ofsX, 300, 20);
  EXPECT_NEAR(ofsY, -200, 20);
  EXPECT_NEAR(ofsZ, 150, 20);
  EXPECT_NEAR(fieldRadius, 50 * kCountsPerUt, 60);

  // Held still: once the filters have settled (the 50-sample field average
  // and the 8-heading average) the reported heading is the true one within
  // 2 degrees (1 of them is the truncation to whole degrees). The headings are
  // multiples of 45, which the snapping keeps, and 200, which lies outside its
  // reach (20 from 180, 25 from 225).
  for (double heading : {0.0, 90.0, 200.0, 315.0}) {
    double held = -1, end = t + motion->params().holdSeconds;
    ASSERT_TRUE(motion->holding(t, &held));
    ASSERT_EQ(held, heading);
    sensorData out{};
    for (; t < end - 1e-9; t += kPeriodNs / 1e9) out = step(t);
    EXPECT_EQ(out.status, 3) << heading;
    sensorData orientation{};
    MAG_LIB_API_INTERFACE.getOrientation(&orientation);
    double got = orientation.data[0];
    double diff = std::fabs(std::fmod(got - heading + 540.0, 360.0) - 180.0);
    EXPECT_LE(diff, 2.0) << "held at " << heading << ", reported " << got;
    EXPECT_NEAR(orientation.data[1], 0, 1);  // lying level
    EXPECT_NEAR(orientation.data[2], 0, 1);
  }

  // The consistent fit was saved; a fresh library starts from it.
  std::vector<int32_t> saved = readCalFile();
  ASSERT_EQ(saved.size(), 13u);
  EXPECT_NEAR(saved[0], 300, 40);
  EXPECT_NEAR(saved[1], -200, 40);
  EXPECT_NEAR(saved[2], 150, 40);
  magcal_reset_state();
  magcal_clock_ms = motionClockMs;
  bind();
  EXPECT_EQ(ofsX, saved[0]);
  EXPECT_EQ(ofsY, saved[1]);
  EXPECT_EQ(ofsZ, saved[2]);
  EXPECT_EQ(step(t).status, 3);
}

}  // namespace
}  // namespace magcal_test
