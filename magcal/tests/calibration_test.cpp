// The hard-iron calibration: which points are collected, when a fit is tried,
// which fits are accepted, the averaged offset and the accuracy grade.
#include <algorithm>

#include "magcal_fixture.h"

namespace magcal_test {
namespace {

// A sample in counts and its time in milliseconds.
struct Step {
  Point p;
  int64_t t;
};

TEST_F(MagcalTest, PointAcceptance) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    int count;
  } cases[] = {
      {"first point", {{{0, 0, 0}, 100}}, 1},
      {"10 ms after the previous", {{{0, 0, 0}, 100}, {{1000, 0, 0}, 110}}, 1},
      {"300 from the newest", {{{0, 0, 0}, 100}, {{300, 0, 0}, 200}}, 1},
      {"400 from the newest, 150 from an older",
       {{{0, 0, 0}, 100}, {{500, 0, 0}, 200}, {{112, 99, 0}, 300}}, 2},
      {"400 from the newest, far from the others",
       {{{0, 0, 0}, 100}, {{500, 0, 0}, 200}, {{500, 400, 0}, 300}}, 3},
      {"counts outside int16", {{{0, 0, 0}, 100}, {{40000, 0, 0}, 200}, {{0, -400, 0}, 210}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ical_Init(0, 1562);
    for (const Step& s : c.steps) ical_collectDataPoint(s.p.x, s.p.y, s.p.z, s.t);
    EXPECT_EQ(c.count, ical_readyCheck());
  }
}

TEST_F(MagcalTest, FarPointRestartsCollection) {
  ical_Init(0, 1562);
  ical_collectDataPoint(0, 0, 0, 100);
  ical_collectDataPoint(400, 0, 0, 200);
  // Non-zero values here show that the restart clears the grade and the offset average as well as
  // the points.
  lastStatus = 3;
  offset_avgN = 2;
  // The distance to (400,0,0) is 6100 > 6000, so the set restarts and this sample is not kept.
  ical_collectDataPoint(-5700, 0, 0, 300);  // 6100 from the newest point
  EXPECT_EQ(0, ical_readyCheck());
  EXPECT_EQ(0, lastStatus);
  EXPECT_EQ(0, offset_avgN);
  EXPECT_EQ(300, lastCollectTime);
}

// 64 points of a 4 x 4 x 4 grid spanning `dx` x `dy` x 1500, visited with a
// stride that keeps consecutive points apart.
std::vector<Point> grid(int dx, int dy) {
  std::vector<Point> out;
  for (int k = 0; k < 64; ++k) {
    // 23 is odd, hence coprime to 64, so k*23 mod 64 visits each of the 64 cells once. The order
    // is 0, 23, 46, 5, and so on, so neighbours differ in several axes.
    int j = (k * 23) % 64;
    out.push_back({-1000 + dx * (j % 4) / 3, -500 + dy * (j / 4 % 4) / 3, -700 + 500 * (j / 16)});
  }
  return out;
}

TEST_F(MagcalTest, FitNeedsSpreadInXAndYOrFortyNinePoints) {
  const struct {
    int dx, dy;
    int firstAttempt;
  } cases[] = {{2000, 1000, 64}, {2000, 1600, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dy);
    magcal_reset_state();
    magcal_clock_ms = fakeClockMs;
    bind();
    int n = 0;
    for (const Point& p : grid(c.dx, c.dy)) {
      feed(p);
      ++n;
      if (n < c.firstAttempt) {
        ASSERT_EQ(n, ical_readyCheck()) << "every grid point is collected, none fitted";
      } else {
        EXPECT_NE(n, ical_readyCheck()) << "a fit pruned or restarted the set";
        break;
      }
    }
  }
}

class CalibrationTest : public MagcalTest {
 protected:
  void SetUp() override {
    MagcalTest::SetUp();
    bind();
  }
  // Samples until the first fit is accepted.
  void firstFit(const std::vector<Point>& points) {
    for (const Point& p : points) {
      feed(p);
      if (IsFirstCalAfterReboot == 0) return;
    }
    FAIL() << "no fit accepted";
  }
  static void expectNear(Point c, Point v, int tolerance) {
    EXPECT_NEAR(c.x, v.x, tolerance);
    EXPECT_NEAR(c.y, v.y, tolerance);
    EXPECT_NEAR(c.z, v.z, tolerance);
  }
  static Point offsets() { return {ofsX, ofsY, ofsZ}; }
};

const Point kCentre{300, -200, 150};

TEST_F(CalibrationTest, FirstFitIsAppliedThenAConsistentFitIsSaved) {
  auto points = spherePoints(kCentre, 1562, 200);
  firstFit(points);
  // The first fit comes at 32 points, the least ical_dataRangeCheck accepts.
  EXPECT_EQ(32, lastCalibCount);
  expectNear(kCentre, offsets(), 2);
  EXPECT_EQ(1, diffSameCount);
  EXPECT_EQ(30, ical_readyCheck()) << "nearest and farthest point removed (from 32 points only)";
  EXPECT_FALSE(std::filesystem::exists(calFile())) << "a first fit is not saved";
  // A sample exactly one radius from the fitted centre grades 3 right after the first fit.
  EXPECT_EQ(3, feed(kCentre + Point{1562, 0, 0}, false).magnetic.status);

  for (size_t i = 32; i < points.size() && !std::filesystem::exists(calFile()); ++i) feed(points[i]);
  ASSERT_TRUE(std::filesystem::exists(calFile()));
  EXPECT_EQ(2, diffSameCount);
  size_t size = 0;
  std::vector<int32_t> words = readCalFile(&size);
  // 52 bytes are 13 int32 words: the centre, an identity 3 x 3 matrix and the radius, as
  // ical_computeCalibration fills the record.
  EXPECT_EQ(52u, size);
  std::vector<int32_t> expected{newCal.center[0], newCal.center[1], newCal.center[2],
                                1, 0, 0, 0, 1, 0, 0, 0, 1, newCal.radius};
  EXPECT_EQ(expected, words);
  expectNear(kCentre, {newCal.center[0], newCal.center[1], newCal.center[2]}, 2);
  EXPECT_NEAR(1562, newCal.radius, 2);
  EXPECT_EQ(std::vector<std::string>{"wex.json"}, calFolder());

  // A fresh instance starts from the saved fit with accuracy 3.
  const int32_t savedX = newCal.center[0];
  // Reset and rebind simulate a process restart that reads the saved file back.
  magcal_reset_state();
  magcal_clock_ms = fakeClockMs;
  bind();
  EXPECT_EQ(savedX, ofsX);
  EXPECT_EQ(3, lastStatus);
  EXPECT_EQ(1, IsFirstCalAfterReboot);
  EXPECT_EQ(3, feed(kCentre + Point{0, 0, 1562}, false).magnetic.status);
}

TEST_F(CalibrationTest, FirstFitWithTooLargeARadiusRestartsCollection) {
  auto points = spherePoints({0, 0, 0}, 2700, 200);
  // A 2700 radius is above the accepted range, so the first fit is refused and the set restarts
  // with offsets untouched.
  for (int i = 0; i < 32; ++i) feed(points[i]);
  EXPECT_EQ(0, ical_readyCheck());
  EXPECT_EQ(1, IsFirstCalAfterReboot);
  EXPECT_EQ(0, ofsX);
  EXPECT_EQ(0, ofsY);
  EXPECT_EQ(0, ofsZ);
  EXPECT_EQ(0, lastCalibCount);
}

TEST_F(CalibrationTest, InconsistentSecondFitRestartsWithAccuracyZero) {
  const Point moved{kCentre.x + 200, kCentre.y, kCentre.z};
  firstFit(spherePoints(kCentre, 1562, 200));
  // The device went elsewhere: a set of only the new sphere's points.
  ical_Init(fakeClockMs(), 1562);
  auto points = spherePoints(moved, 1562, 200, 41);
  size_t i = 0;
  while (i < points.size() && IsFirstCalAfterReboot == 0) feed(points[i++]);
  ASSERT_EQ(1, IsFirstCalAfterReboot);
  EXPECT_GE(vd, 157);
  EXPECT_EQ(0, ical_readyCheck());
  // After the refused fit the grade drops to 0 even for a sample on the new sphere.
  EXPECT_EQ(0, feed(moved + Point{0, 1562, 0}, false).magnetic.status);
  while (i < points.size() && IsFirstCalAfterReboot == 1) {
    int status = feed(points[i++]).magnetic.status;
    if (IsFirstCalAfterReboot == 1) {
      EXPECT_EQ(0, status);
    }
  }
  ASSERT_EQ(0, IsFirstCalAfterReboot) << "the next fit is accepted";
  expectNear(moved, offsets(), 2);
  EXPECT_EQ(3, feed(moved + Point{0, 0, -1562}, false).magnetic.status);
}

TEST_F(CalibrationTest, AccuracyFromDistanceToTheFieldRadius) {
  const struct {
    int magnitude, accuracy;
  } cases[] = {{1562 + 600, 3}, {1562 - 600, 3}, {1562 + 1000, 2}, {1562 + 1300, 1},
               {1562 - 1300, 1}, {1562 + 1600, 0}, {1562 - 1600, 0}};
  IsFirstCalAfterReboot = 0;
  for (const auto& c : cases) {
    // Each case starts from grade 3, so the result depends on the sample alone, not on the
    // previous case.
    lastStatus = 3;
    EXPECT_EQ(c.accuracy, feed({c.magnitude, 0, 0}, false).magnetic.status) << c.magnitude;
    EXPECT_EQ(c.accuracy, lastStatus);
  }
}

TEST_F(CalibrationTest, HundredUnstableSamplesRestartCollection) {
  IsFirstCalAfterReboot = 0;
  diffSameCount = 1;
  // 99 samples at grade 0 keep the fit, and the 100th restarts calibration and clears both
  // counters.
  for (int i = 0; i < 99; ++i) feed({1562 + 1600, 0, 0}, false);  // accuracy 0 every time
  EXPECT_EQ(0, IsFirstCalAfterReboot);
  feed({1562 + 1600, 0, 0}, false);
  EXPECT_EQ(1, IsFirstCalAfterReboot);
  EXPECT_EQ(0, diffSameCount);
  EXPECT_EQ(0, nDiffAccuracy_3D);
}

// Every moved sample goes to point collection, which notes its time; from
// the 50th sample lying level on, none does until the device tilts.
TEST_F(CalibrationTest, LevelDeviceStopsCollecting) {
  auto points = spherePoints(kCentre, 1562, 200);
  // Pitch is forced before each sample. A changed lastCollectTime is taken as the sign that the
  // sample got past the 15 ms check in ical_qualify.
  auto feedAt = [&](int i, float pitch) {
    ipitch = pitch;
    int64_t before = lastCollectTime;
    feed(points[i], false);
    return lastCollectTime != before;
  };
  for (int i = 0; i < 49; ++i) EXPECT_TRUE(feedAt(i, i % 2 ? 2.0f : 5.0f)) << i;
  // Pitch alternating between 2 and 5 degrees counts as level, so from the 50th sample on nothing
  // is collected.
  for (int i = 49; i < 60; ++i) EXPECT_FALSE(feedAt(i, i % 2 ? 2.0f : 5.0f)) << i;
  EXPECT_TRUE(levelFlag);
  // A 15-degree pitch ends the level state and collection resumes at once.
  EXPECT_TRUE(feedAt(60, 15.0f));
  EXPECT_FALSE(levelFlag);
}

TEST_F(CalibrationTest, OffsetIsTheMeanOfTheLastFourFits) {
  const struct {
    int32_t fit, mean;
  } steps[] = {{100, 100}, {200, 150}, {300, 200}, {400, 250}, {500, 350}, {-1000, 50}};
  for (const auto& s : steps) {
    ofsX = s.fit;
    update_offset();
    EXPECT_EQ(s.mean, ofsX) << s.fit;
  }
  EXPECT_EQ(4, offset_avgN);
  // After clear_offset the buffer is empty, so the single value -3 is its own mean.
  clear_offset();
  ofsX = -3;
  update_offset();
  EXPECT_EQ(-3, ofsX);
}

}  // namespace
}  // namespace magcal_test
