// The handset motion: its conventions against the magnetometer library's
// formulas, the coverage of the turn its calibration needs, the gyroscope
// against the attitude's motion, and the noise.
#include "sim/handset_motion.h"

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <array>
#include <vector>

using kv::sim::Attitude;
using kv::sim::HandsetMotion;
using kv::sim::MotionParams;

namespace {

constexpr double kG = 9.80665;
constexpr double kDeg = M_PI / 180.0;
constexpr double kRate = 50.0;  // Hz, the rate the sensor module asks for

using Vec = std::array<double, 3>;

MotionParams noiseless(MotionParams params = MotionParams()) {
  params.magNoiseUt = 0;
  params.accNoise = 0;
  params.gyroNoise = 0;
  return params;
}

MotionParams steadyTurnNoiseless(double degPerSecond, double seconds) {
  return noiseless(kv::sim::steadyTurn(degPerSecond, seconds));
}

Vec acc(const HandsetMotion& motion, double t) {
  float v[3];
  motion.accelerometer(t, v);
  return {v[0], v[1], v[2]};
}
Vec mag(const HandsetMotion& motion, double t) {
  float v[3];
  motion.magnetometer(t, v);
  return {v[0], v[1], v[2]};
}
Vec gyro(const HandsetMotion& motion, double t) {
  float v[3];
  motion.gyroscope(t, v);
  return {v[0], v[1], v[2]};
}
double norm(const Vec& v) { return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double distance(const Vec& a, const Vec& b) {
  return norm({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
}

// The library's pitch and roll from an accelerometer sample, degrees.
double pitchOf(const Vec& a) { return asin(-a[1] / norm(a)) / kDeg; }
double rollOf(const Vec& a) { return asin(-a[0] / norm(a)) / kDeg; }
// The library's tilt-compensated heading, degrees in [0, 360).
double headingOf(const Vec& m, double pitchDeg, double rollDeg) {
  const double p = pitchDeg * kDeg, r = rollDeg * kDeg;
  const double x = -m[0] * cos(r) - m[2] * sin(r);
  const double y = m[1] * cos(p) - m[0] * sin(p) * sin(r) + m[2] * sin(p) * cos(r);
  const double h = atan2(x, y) / kDeg;
  return h < 0 ? h + 360 : h;
}
double angleBetween(double a, double b) { return fabs(remainder(a - b, 360.0)); }
double wrap360(double deg) {
  const double wrapped = fmod(deg, 360.0);
  return wrapped < 0 ? wrapped + 360.0 : wrapped;
}
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

using Matrix = std::array<Vec, 3>;

Matrix times(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
  return out;
}
// Right-handed rotation by `angle` radians about the unit `axis` (Rodrigues).
Matrix rotation(const Vec& axis, double angle) {
  const double c = cos(angle), s = sin(angle), u = 1 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  return {{{c + x * x * u, x * y * u - z * s, x * z * u + y * s},
           {y * x * u + z * s, c + y * y * u, y * z * u - x * s},
           {z * x * u - y * s, z * y * u + x * s, c + z * z * u}}};
}
// The device-to-world rotation of an attitude as the header composes it:
// heading clockwise about world z, then pitch about the handset's x, then roll
// about its y.
Matrix deviceToWorld(const Attitude& a) {
  const Matrix heading = rotation({0, 0, 1}, -a.headingDeg * kDeg);
  const Matrix pitch = rotation({1, 0, 0}, -a.pitchDeg * kDeg);
  return times(times(heading, pitch), rotation({0, 1, 0}, a.rollDeg * kDeg));
}
// The angle of the rotation taking `a` to `b`, radians.
double angleBetween(const Matrix& a, const Matrix& b) {
  double trace = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) trace += a[k][i] * b[k][i];
  return acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

TEST(HandsetMotion, ReadsGravityAndTheFieldPlusHardIronThroughout) {
  MotionParams params = noiseless();
  params.fieldUt = 45;
  params.hardIronUt[0] = 12;
  params.hardIronUt[1] = -30;
  params.hardIronUt[2] = 55;
  HandsetMotion motion(params);
  const Vec hardIron = {12, -30, 55};
  for (double t = -1; t < motion.duration() + 2; t += 0.007) {
    ASSERT_NEAR(norm(acc(motion, t)), kG, 1e-5) << t;
    ASSERT_NEAR(distance(mag(motion, t), hardIron), 45, 1e-4) << t;
  }
}

TEST(HandsetMotion, HoldsFollowTheTurnInOrderAndTheLastOneLasts) {
  HandsetMotion motion(noiseless());  // 20 s turn, holds of 3 s at 0, 90, 180, 270
  EXPECT_DOUBLE_EQ(motion.duration(), 32.0);
  struct Case {
    double t;
    bool holding;
    double heading;
  } cases[] = {{0, false, 0},    {19.99, false, 0}, {20.0, true, 0},    {22.99, true, 0},
               {23.0, true, 90}, {27.5, true, 180}, {31.99, true, 270}, {500, true, 270}};
  for (const Case& c : cases) {
    double heading = -1;
    ASSERT_EQ(motion.holding(c.t, &heading), c.holding) << c.t;
    EXPECT_EQ(motion.holding(c.t, nullptr), c.holding);
    if (!c.holding) continue;
    EXPECT_EQ(heading, c.heading) << c.t;
    Attitude a = motion.attitude(c.t);
    EXPECT_EQ(a.headingDeg, c.heading) << c.t;
    EXPECT_EQ(a.pitchDeg, 0) << c.t;
    EXPECT_EQ(a.rollDeg, 0) << c.t;
  }
  Attitude start = motion.attitude(-3);
  EXPECT_EQ(start.headingDeg, 0);
  EXPECT_EQ(start.pitchDeg, 0);
  EXPECT_EQ(start.rollDeg, 0);

  MotionParams turnOnly = noiseless();
  turnOnly.headingsDeg.clear();
  HandsetMotion onlyTurning(turnOnly);
  EXPECT_DOUBLE_EQ(onlyTurning.duration(), 20.0);
  EXPECT_FALSE(onlyTurning.holding(25, nullptr));
  Attitude end = onlyTurning.attitude(20), after = onlyTurning.attitude(25);
  EXPECT_EQ(after.headingDeg, end.headingDeg);
  EXPECT_EQ(after.pitchDeg, end.pitchDeg);
  EXPECT_EQ(after.rollDeg, end.rollDeg);
}

// A field of 50 µT dipping atan(4/3) reads (0, 30, -40) lying level pointing
// north: the library's examples.
TEST(HandsetMotion, LevelHeadingsReadTheFieldOfTheirDirection) {
  MotionParams params = noiseless();
  params.inclinationDeg = atan2(40.0, 30.0) / kDeg;
  params.headingsDeg = {0, 90, 180, 270, -45};
  HandsetMotion motion(params);
  struct Case {
    double heading;
    Vec field;
  } cases[] = {{0, {0, 30, -40}},
               {90, {-30, 0, -40}},
               {180, {0, -30, -40}},
               {270, {30, 0, -40}},
               {315, {21.2132, 21.2132, -40}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const double t = params.turnSeconds + params.holdSeconds * (i + 0.5);
    const Case& c = cases[i];
    Vec m = mag(motion, t), a = acc(motion, t);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], c.field[k], 1e-4) << c.heading << " axis " << k;
    EXPECT_NEAR(a[0], 0, 1e-6);
    EXPECT_NEAR(a[1], 0, 1e-6);
    EXPECT_NEAR(a[2], kG, 1e-6);
    EXPECT_NEAR(pitchOf(a), 0, 1e-5);
    EXPECT_NEAR(rollOf(a), 0, 1e-5);
    EXPECT_NEAR(angleBetween(headingOf(m, 0, 0), c.heading), 0, 1e-4) << c.heading;
    EXPECT_EQ(motion.attitude(t).headingDeg, c.heading);
  }
}

// Through the turn: the accelerometer gives pitch back by the library's
// formula, and roll where pitch is near 0 (by atan2(-x, z) everywhere); the
// library's tilt-compensated heading with the true pitch and roll gives the
// heading back.
TEST(HandsetMotion, TheLibrarysFormulasGiveTheAttitudeBack) {
  MotionParams params = noiseless();
  HandsetMotion motion(params);
  int rollChecks = 0;
  for (double t = 0; t < params.turnSeconds; t += 0.001) {
    const Attitude att = motion.attitude(t);
    ASSERT_LE(fabs(att.pitchDeg), 90);
    ASSERT_LE(fabs(att.rollDeg), 180);
    ASSERT_TRUE(att.headingDeg >= 0 && att.headingDeg < 360) << t;
    const Vec a = acc(motion, t), m = mag(motion, t);
    ASSERT_NEAR(pitchOf(a), att.pitchDeg, 0.01) << t;
    ASSERT_NEAR(angleBetween(atan2(-a[0], a[2]) / kDeg, att.rollDeg), 0, 0.01) << t;
    if (fabs(att.pitchDeg) < 0.5 && fabs(att.rollDeg) < 80) {
      ASSERT_NEAR(rollOf(a), att.rollDeg, 0.05) << t;
      ++rollChecks;
    }
    ASSERT_NEAR(angleBetween(headingOf(m, att.pitchDeg, att.rollDeg), att.headingDeg), 0, 0.01)
        << t;
  }
  EXPECT_GT(rollChecks, 20);
}

// What the library's calibration needs from the turn at 50 Hz: the field
// sweeps the sphere, points at least 11.1 µT from the last one (and 5.55 µT
// from all others) keep coming, and the handset never lies level (pitch and
// roll within 10°, from the 20-sample average of the accelerometer as the
// library takes them) for 50 samples.
TEST(HandsetMotion, TheTurnSweepsTheFieldAroundTheSphere) {
  MotionParams params = noiseless();
  params.hardIronUt[0] = 20;
  params.hardIronUt[1] = -10;
  params.hardIronUt[2] = 35;
  HandsetMotion motion(params);
  const Vec hardIron = {20, -10, 35};
  const int samples = static_cast<int>(params.turnSeconds * kRate);

  Vec low = {1e9, 1e9, 1e9}, high = {-1e9, -1e9, -1e9};
  std::vector<Vec> points;
  std::array<int, 8> octants{};
  std::vector<Vec> window(20, Vec{0, 0, 0});
  int levelRun = 0, longestLevelRun = 0, stillRun = 0, longestStillRun = 0;
  Attitude lastMoved = motion.attitude(0);
  for (int i = 0; i < samples; ++i) {
    const double t = i / kRate;
    const Vec m = mag(motion, t);
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], m[k]);
      high[k] = std::max(high[k], m[k]);
    }
    const bool farEnough =
        points.empty() || (distance(m, points.back()) >= 11.1 &&
                           std::all_of(points.begin(), points.end(),
                                       [&](const Vec& p) { return distance(m, p) >= 5.55; }));
    if (farEnough) {
      points.push_back(m);
      ++octants[(m[0] > hardIron[0]) | (m[1] > hardIron[1]) << 1 | (m[2] > hardIron[2]) << 2];
    }

    window.erase(window.begin());
    window.push_back(acc(motion, t));
    Vec average{};
    for (const Vec& a : window)
      for (int k = 0; k < 3; ++k) average[k] += a[k] / 20;
    levelRun = fabs(pitchOf(average)) < 10 && fabs(rollOf(average)) < 10 ? levelRun + 1 : 0;
    longestLevelRun = std::max(longestLevelRun, levelRun);

    const Attitude att = motion.attitude(t);
    if (fabs(att.pitchDeg - lastMoved.pitchDeg) >= 1.5 ||
        fabs(att.rollDeg - lastMoved.rollDeg) >= 1.5) {
      lastMoved = att;
      stillRun = 0;
    } else {
      longestStillRun = std::max(longestStillRun, ++stillRun);
    }
  }
  EXPECT_GT(high[0] - low[0], 1.8 * params.fieldUt);
  EXPECT_GT(high[1] - low[1], 1.8 * params.fieldUt);
  EXPECT_GT(high[2] - low[2], 1.8 * params.fieldUt);
  EXPECT_GE(points.size(), 150u);
  for (int count : octants) EXPECT_GE(count, 15);
  EXPECT_LT(longestLevelRun, 25);
  EXPECT_LE(longestStillRun, 4);  // pitch or roll moves 1.5° within 100 ms
}

// Lying level, turning round the vertical (or still): the heading grows at the
// rate from the start heading, through 360 either way, and the gyroscope reads
// minus the rate about z (clockwise seen from above turns the handset
// negatively about its z, which points up) while it turns, nothing otherwise.
TEST(HandsetMotion, ALevelTurnReadsMinusItsRateAboutZ) {
  MotionParams fromNearlyNorth = steadyTurnNoiseless(30, 4);
  fromNearlyNorth.startHeadingDeg = 359.5;  // through 360 after 1/60 s
  MotionParams turnThenHold = steadyTurnNoiseless(45, 2);
  turnThenHold.headingsDeg = {10, 20};
  struct Case {
    const char* name;
    MotionParams params;
    double rate;          // °/s while turning
    double startHeading;  // at 0 s
  } cases[] = {
      {"clockwise", steadyTurnNoiseless(30, 12), 30, 0},
      {"anticlockwise, through 0 at once", steadyTurnNoiseless(-45, 5), -45, 0},
      {"fast, through 360", steadyTurnNoiseless(200, 3), 200, 0},
      {"from 359.5", fromNearlyNorth, 30, 359.5},
      {"then held", turnThenHold, 45, 0},
      {"flat and still", noiseless(kv::sim::flatStill(-90)), 0, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandsetMotion motion(c.params);
    const double turn = c.params.turnSeconds;
    // Around the start, the end and every crossing of 360, and everywhere.
    std::vector<double> times = {-1, -1e-9, 0, 1e-9, turn - 1e-9, turn, turn + 1e-9};
    for (double k = -3; c.rate != 0 && k <= 3; ++k) {
      const double crossing = (360 * k - c.startHeading) / c.rate;
      for (double d : {-2e-5, -1e-6, 0.0, 1e-6, 2e-5}) times.push_back(crossing + d);
    }
    for (double t = -0.5; t < motion.duration() + 1; t += 0.0013) times.push_back(t);
    for (double t : times) {
      const bool turning = t >= 0 && t < turn;
      const Vec w = gyro(motion, t);
      ASSERT_NEAR(w[0], 0, 1e-7) << t;
      ASSERT_NEAR(w[1], 0, 1e-7) << t;
      ASSERT_NEAR(w[2], turning ? -c.rate * kDeg : 0, 1e-6) << t;
      double held;
      if (motion.holding(t, &held)) continue;
      const double heading = wrap360(c.startHeading + c.rate * std::clamp(t, 0.0, turn));
      const Attitude a = motion.attitude(t);
      ASSERT_NEAR(angleBetween(a.headingDeg, heading), 0, 1e-9) << t;
      ASSERT_TRUE(a.headingDeg >= 0 && a.headingDeg < 360) << t;
      ASSERT_EQ(a.pitchDeg, 0) << t;
      ASSERT_EQ(a.rollDeg, 0) << t;
      ASSERT_NEAR(angleBetween(headingOf(mag(motion, t), 0, 0), heading), 0, 1e-4) << t;
      ASSERT_NEAR(acc(motion, t)[2], kG, 1e-5) << t;
    }
  }
  EXPECT_DOUBLE_EQ(HandsetMotion(kv::sim::flatStill(10)).duration(), kv::sim::kFlatStillSeconds);
  EXPECT_DOUBLE_EQ(HandsetMotion(kv::sim::steadyTurn(10, 7)).duration(), 7);
  EXPECT_EQ(HandsetMotion(kv::sim::flatStill(10)).attitude(1e6).headingDeg, 10);
}

// World-fixed vectors seen from a turning handset move the other way: gravity
// (the accelerometer) and the field (the magnetometer, without hard iron), v
// in the device frame, change as dv/dt = v × ω. The two are not parallel, so
// together they pin all of ω, its sign and its frame.
TEST(HandsetMotion, TheTumblesGyroscopeTurnsGravityAndTheFieldAsTheyMove) {
  HandsetMotion motion(noiseless());
  constexpr double kStep = 1e-3;  // s, of the test's own central differences
  double fastest = 0;
  for (double t = kStep; t < motion.params().turnSeconds - kStep; t += 0.0037) {
    const Vec w = gyro(motion, t);
    fastest = std::max(fastest, norm(w));
    for (auto read : {acc, mag}) {
      const Vec v = read(motion, t);
      const Vec before = read(motion, t - kStep), after = read(motion, t + kStep);
      const Vec moved = cross(v, w);
      for (int k = 0; k < 3; ++k)
        ASSERT_NEAR((after[k] - before[k]) / (2 * kStep), moved[k], 2e-3 * norm(v))
            << t << " axis " << k;
    }
  }
  EXPECT_GT(fastest, 4.0) << "the tumble turns fast";
}

// Turning the attitude at the start of an interval by the gyroscope's readings
// (midpoint steps of 0.5 ms) gives the attitude at its end: through the
// tumble, where the heading passes 360, within a hold, and round the vertical
// through 360.
TEST(HandsetMotion, IntegratingTheGyroscopeFollowsTheAttitude) {
  MotionParams fast = steadyTurnNoiseless(200, 3);
  struct Case {
    const char* name;
    MotionParams params;
    double from, to;
  } cases[] = {
      {"tumble from the start", noiseless(), 0, 0.5},
      {"tumble", noiseless(), 4.0, 4.5},
      {"tumble, heading through 360", noiseless(), 6.0, 6.6},
      {"tumble to its end", noiseless(), 19.5, 20.0},
      {"held", noiseless(), 21.0, 21.5},
      {"vertical through 360", fast, 1.5, 2.0},
  };
  constexpr double kDt = 0.0005;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandsetMotion motion(c.params);
    const Matrix start = deviceToWorld(motion.attitude(c.from));
    // The attitude at the end's limit from inside the interval.
    const Matrix end = deviceToWorld(motion.attitude(c.to - 1e-9));
    Matrix r = start;
    const int steps = static_cast<int>(lround((c.to - c.from) / kDt));
    for (int i = 0; i < steps; ++i) {
      const Vec w = gyro(motion, c.from + (i + 0.5) * kDt);
      const double rate = norm(w);
      if (rate > 0) r = times(r, rotation({w[0] / rate, w[1] / rate, w[2] / rate}, rate * kDt));
    }
    EXPECT_LT(angleBetween(r, end), 1e-4) << "turned " << angleBetween(start, end);
  }
}

// Before the start, in the holds and after a turn without holds the gyroscope
// reads exactly nothing; at the turn's first and last instants it reads the
// turn (the attitude's jumps to and from the holds are no turn); nowhere near
// the edges does it read more than the tumble's fastest turn.
TEST(HandsetMotion, TheGyroscopeReadsTheTurnUpToItsEdgesAndNothingElse) {
  MotionParams turnOnly = noiseless();
  turnOnly.headingsDeg.clear();
  MotionParams levelThenHeld = steadyTurnNoiseless(-60, 5);
  levelThenHeld.headingsDeg = {90, 180};
  struct Case {
    const char* name;
    MotionParams params;
  } cases[] = {{"tumble, holds", noiseless()},
               {"tumble, no holds", turnOnly},
               {"vertical, holds", levelThenHeld}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandsetMotion motion(c.params);
    const double turn = c.params.turnSeconds, hold = c.params.holdSeconds;
    for (double t : {-5.0, -1e-6, -1e-9, turn, turn + 1e-9, turn + hold - 1e-9, turn + hold,
                     turn + 1000}) {
      const Vec w = gyro(motion, t);
      for (int k = 0; k < 3; ++k) ASSERT_EQ(w[k], 0) << t;
    }
    struct Edge {
      double at, inside;
    } edges[] = {{0, 1e-6}, {turn - 1e-9, turn - 1e-6}};
    for (const Edge& e : edges) {
      const Vec w = gyro(motion, e.at), near = gyro(motion, e.inside);
      EXPECT_GT(norm(near), 0.1) << e.at;
      EXPECT_LT(distance(w, near), 1e-3) << e.at;
    }
    for (double edge : {0.0, turn, turn + hold}) {
      for (double t = edge - 0.01; t < edge + 0.01; t += 1e-5)
        ASSERT_LT(norm(gyro(motion, t)), 11.0) << t;
    }
  }
}

// Noise in units of its amplitude: uniform in ±1, fixed by the seed, the time,
// the axis and the sensor.
TEST(HandsetMotion, NoiseIsBoundedAndRepeatable) {
  MotionParams params;
  params.seed = 42;
  params.accNoise = 0.05;
  params.magNoiseUt = 0.4;
  params.gyroNoise = 0.05;
  HandsetMotion noisy(params), again(params), clean(noiseless());
  params.seed = 43;
  HandsetMotion otherSeed(params);
  struct Sensor {
    Vec (*read)(const HandsetMotion&, double);
    double amplitude;
  } sensors[] = {{acc, 0.05}, {mag, 0.4}, {gyro, 0.05}};
  constexpr size_t kSensors = std::size(sensors);
  double lowest = 0, highest = 0;
  int samples = 0, sameAsOtherSeed = 0, sameAcrossAxes = 0, sameAcrossSensors = 0;
  for (double t = 0; t < noisy.duration(); t += 0.013) {
    Vec unit[kSensors];
    for (size_t s = 0; s < kSensors; ++s) {
      const Vec v = sensors[s].read(noisy, t), truth = sensors[s].read(clean, t);
      const Vec repeated = sensors[s].read(again, t), other = sensors[s].read(otherSeed, t);
      for (int k = 0; k < 3; ++k) {
        unit[s][k] = (v[k] - truth[k]) / sensors[s].amplitude;
        ASSERT_LE(fabs(unit[s][k]), 1.0001) << t;
        ASSERT_EQ(v[k], repeated[k]) << t;
        lowest = std::min(lowest, unit[s][k]);
        highest = std::max(highest, unit[s][k]);
        sameAsOtherSeed += v[k] == other[k];
      }
      sameAcrossAxes += fabs(unit[s][0] - unit[s][1]) < 1e-3;
    }
    for (size_t a = 0; a < kSensors; ++a)
      for (size_t b = a + 1; b < kSensors; ++b)
        sameAcrossSensors += fabs(unit[a][0] - unit[b][0]) < 1e-3;
    ++samples;
  }
  EXPECT_LT(lowest, -0.95);
  EXPECT_GT(highest, 0.95);
  EXPECT_LT(sameAsOtherSeed, samples / 10);
  EXPECT_LT(sameAcrossAxes, samples / 100);
  EXPECT_LT(sameAcrossSensors, samples / 100);
}

}  // namespace
