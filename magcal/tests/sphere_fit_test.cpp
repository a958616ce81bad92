// The sphere fit: exact spheres are recovered, sets without a sphere fail and
// never reach the offsets.
#include <cmath>

#include "magcal_fixture.h"

namespace magcal_test {
namespace {

std::vector<int16_t> flatten(const std::vector<Point>& points) {
  std::vector<int16_t> out;
  for (const Point& p : points) {
    out.push_back(static_cast<int16_t>(p.x));
    out.push_back(static_cast<int16_t>(p.y));
    out.push_back(static_cast<int16_t>(p.z));
  }
  return out;
}

TEST(SphereFit, RecoversCentreAndRadius) {
  const struct {
    Point centre;
    int radius, count;
  } cases[] = {
      {{300, -200, 150}, 1562, 32},
      {{-2500, 1200, 800}, 1000, 496},
      {{30000, -30000, 30000}, 2600, 96},  // near the int16 limits: sums far beyond int32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<int16_t> points = flatten(spherePoints(c.centre, c.radius, c.count, 1));
    int32_t out[4] = {};
    ASSERT_EQ(1, em_center(points.data(), out, c.count));
    EXPECT_NEAR(c.radius, out[0], 2);
    EXPECT_NEAR(c.centre.x, out[1], 2);
    EXPECT_NEAR(c.centre.y, out[2], 2);
    EXPECT_NEAR(c.centre.z, out[3], 2);
  }
}

// Points that fix no sphere: the normal matrix is singular (or nearly so) or
// the solution is not a finite sphere.
std::vector<Point> degenerate(const std::string& kind) {
  std::vector<Point> out;
  for (int i = 0; i < 32; ++i) {
    int u = (i % 8) * 400 - 1400, v = (i / 8) * 600 - 900;
    if (kind == "equal") out.push_back({120, -40, 300});
    if (kind == "plane z") out.push_back({u, v, 250});
    if (kind == "tilted plane") out.push_back({u, v, 1000 - u - v});
    if (kind == "line") out.push_back({u, 2 * u, -u});
    if (kind == "circle") {
      double a = i * 2 * M_PI / 32;
      out.push_back({static_cast<int>(std::lround(1500 * std::cos(a))),
                     static_cast<int>(std::lround(1500 * std::sin(a))), -300});
    }
  }
  return out;
}

TEST(SphereFit, DegenerateSetsFail) {
  for (const char* kind : {"equal", "plane z", "tilted plane", "line", "circle"}) {
    SCOPED_TRACE(kind);
    std::vector<int16_t> points = flatten(degenerate(kind));
    int32_t out[4] = {7, 7, 7, 7};
    EXPECT_EQ(0, em_center(points.data(), out, 32));
    EXPECT_EQ(7, out[0]) << "nothing written";
  }
  int16_t three[9] = {0, 0, 1500, 1500, 0, 0, 0, 1500, 0};
  int32_t out[4];
  EXPECT_EQ(0, em_center(three, out, 3));
  EXPECT_EQ(0, ical_computeCalibration(nullptr));
}

TEST_F(MagcalTest, CoplanarPointsRestartCollectionAndLeaveTheOffsets) {
  for (const char* kind : {"plane z", "tilted plane"}) {
    SCOPED_TRACE(kind);
    magcal_reset_state();
    magcal_clock_ms = fakeClockMs;
    bind();
    ofsX = 11;
    ofsY = -12;
    ofsZ = 13;
    std::vector<Point> points = degenerate(kind);
    // Visit the grid with a stride, so consecutive points are far apart.
    for (int k = 0; k < 31; ++k) feed(points[(k * 5) % 32]);
    ASSERT_EQ(31, ical_readyCheck());
    sensors_event_t e = feed(points[(31 * 5) % 32]);
    EXPECT_EQ(0, ical_readyCheck()) << "the failed fit restarted collection";
    EXPECT_EQ(1, IsFirstCalAfterReboot);
    EXPECT_EQ(0, lastCalibCount);
    EXPECT_EQ(11, ofsX);
    EXPECT_EQ(-12, ofsY);
    EXPECT_EQ(13, ofsZ);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(e.data[i]));
    EXPECT_FALSE(std::filesystem::exists(calFile()));
  }
}

}  // namespace
}  // namespace magcal_test
