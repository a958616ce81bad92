// The handset's motion: attitude over time, and the accelerometer,
// magnetometer and gyroscope values it gives.
#include "sim/handset_motion.h"

#include <math.h>

#include <array>

#include "scene_noise.h"

namespace kv::sim {

namespace {

constexpr double kGravity = 9.80665;
constexpr double kRadPerDeg = M_PI / 180.0;

// The turn. Pitch and roll swing, heading turns round; the periods are in
// irrational ratios (√2 and φ²) so that the three never fall into step and the
// handset passes through every orientation. Fast enough that the field moves
// by several µT between samples at 50 Hz, and pitch passes through level in a
// fraction of a second.
constexpr double kPitchAmplitudeDeg = 75.0;
constexpr double kRollAmplitudeDeg = 180.0;
constexpr double kPitchPeriod = 2.4;                                 // s
constexpr double kRollPeriod = kPitchPeriod * 1.4142135623730951;    // √2
constexpr double kHeadingPeriod = kPitchPeriod * 2.618033988749895;  // φ²

// Half the step of the central differences of the gyroscope: small against the
// tumble's periods, large enough that rounding stays far below its noise.
constexpr double kDifferenceStep = 1e-5;  // s

enum Sensor : uint64_t { kAccelerometer = 0, kMagnetometer = 1, kGyroscope = 2 };

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
  return out;
}

// Rotation by `deg` about the axis `axis` (0 x, 1 y, 2 z), right-handed.
Matrix rotationAbout(int axis, double deg) {
  const double c = cos(deg * kRadPerDeg), s = sin(deg * kRadPerDeg);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  Matrix m{};
  m[axis][axis] = 1;
  m[i][i] = c;
  m[i][j] = -s;
  m[j][i] = s;
  m[j][j] = c;
  return m;
}

// Device-to-world rotation of an attitude: Rz(-h) · Rx(-p) · Ry(r).
Matrix deviceToWorld(const Attitude& a) {
  return product(product(rotationAbout(2, -a.headingDeg), rotationAbout(0, -a.pitchDeg)),
                 rotationAbout(1, a.rollDeg));
}

// A world vector in the device frame (the transpose applied).
std::array<double, 3> inDevice(const Matrix& r, const std::array<double, 3>& world) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out[i] += r[k][i] * world[k];
  return out;
}

// Uniform in [-1, 1), fixed by the seed, the time in ns, the axis and the sensor.
double noiseUnit(uint64_t seed, double t, int axis, Sensor sensor) {
  const auto timeNs = static_cast<uint64_t>(llround(t * 1e9));
  uint64_t x = mixBits(seed + 0x9E3779B97F4A7C15ull);
  x = mixBits(x ^ timeNs);
  return unitOf(mixBits(x ^ (sensor << 8 | static_cast<uint64_t>(axis))));
}

double wrap360(double deg) {
  double wrapped = fmod(deg, 360.0);
  return wrapped < 0 ? wrapped + 360.0 : wrapped;
}

// The device-frame angular velocity ω of a rotation moving from `before` to
// `after` over `seconds` through `now`: Rᵀ·dR/dt = [ω]×, with dR/dt taken
// from the matrices (smooth where the angles wrap), ω from its skew part.
std::array<double, 3> angularVelocity(const Matrix& before, const Matrix& now, const Matrix& after,
                                      double seconds) {
  Matrix derivative{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) derivative[i][j] = (after[i][j] - before[i][j]) / seconds;
  Matrix transposed{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) transposed[i][j] = now[j][i];
  const Matrix w = product(transposed, derivative);
  return {(w[2][1] - w[1][2]) / 2, (w[0][2] - w[2][0]) / 2, (w[1][0] - w[0][1]) / 2};
}

}  // namespace

MotionParams flatStill(double headingDeg) {
  MotionParams params;
  params.turnSeconds = 0;
  params.headingsDeg = {headingDeg};
  params.holdSeconds = kFlatStillSeconds;
  return params;
}

MotionParams steadyTurn(double degPerSecond, double seconds) {
  MotionParams params;
  params.turn = MotionParams::Turn::Vertical;
  params.turnRateDegPerSecond = degPerSecond;
  params.startHeadingDeg = 0;
  params.turnSeconds = seconds;
  params.headingsDeg.clear();
  return params;
}

HandsetMotion::HandsetMotion(const MotionParams& params) : params_(params) {}

double HandsetMotion::duration() const {
  return fmax(params_.turnSeconds, 0.0) +
         fmax(params_.holdSeconds, 0.0) * static_cast<double>(params_.headingsDeg.size());
}

bool HandsetMotion::holding(double t, double* headingDeg) const {
  const std::vector<double>& headings = params_.headingsDeg;
  const double turn = fmax(params_.turnSeconds, 0.0);
  if (headings.empty() || fmax(t, 0.0) < turn) return false;
  // Each hold lasts holdSeconds; the last one goes on after duration().
  // Before 0 (a motion without a turn holds from the start) counts as 0.
  const double index =
      params_.holdSeconds > 0 ? floor((fmax(t, 0.0) - turn) / params_.holdSeconds) : INFINITY;
  const size_t last = headings.size() - 1;
  const size_t hold = index >= static_cast<double>(last) ? last : static_cast<size_t>(index);
  if (headingDeg) *headingDeg = wrap360(headings[hold]);
  return true;
}

Attitude HandsetMotion::turning(double s) const {
  if (params_.turn == MotionParams::Turn::Vertical)
    return {wrap360(params_.startHeadingDeg + params_.turnRateDegPerSecond * s), 0.0, 0.0};
  return {wrap360(360.0 * s / kHeadingPeriod),
          kPitchAmplitudeDeg * sin(2 * M_PI * s / kPitchPeriod),
          kRollAmplitudeDeg * sin(2 * M_PI * s / kRollPeriod)};
}

Attitude HandsetMotion::attitude(double t) const {
  double heading;
  if (holding(t, &heading)) return {heading, 0.0, 0.0};
  // Before the start: the start; after a turn without holds: its end.
  return turning(fmin(fmax(t, 0.0), fmax(params_.turnSeconds, 0.0)));
}

void HandsetMotion::accelerometer(double t, float out[3]) const {
  const std::array<double, 3> up = inDevice(deviceToWorld(attitude(t)), {0, 0, kGravity});
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(up[i] +
                                params_.accNoise * noiseUnit(params_.seed, t, i, kAccelerometer));
}

void HandsetMotion::magnetometer(double t, float out[3]) const {
  const double dip = params_.inclinationDeg * kRadPerDeg;
  const std::array<double, 3> field = inDevice(
      deviceToWorld(attitude(t)), {0, params_.fieldUt * cos(dip), -params_.fieldUt * sin(dip)});
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(field[i] + params_.hardIronUt[i] +
                                params_.magNoiseUt * noiseUnit(params_.seed, t, i, kMagnetometer));
}

void HandsetMotion::gyroscope(double t, float out[3]) const {
  // Only the turn moves; it is differentiated on its own formula, so that its
  // first and last instants see no jump from the still phases around it.
  std::array<double, 3> rate = {0, 0, 0};
  if (t >= 0 && t < params_.turnSeconds) {
    rate = angularVelocity(deviceToWorld(turning(t - kDifferenceStep)), deviceToWorld(turning(t)),
                           deviceToWorld(turning(t + kDifferenceStep)), 2 * kDifferenceStep);
  }
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(rate[i] +
                                params_.gyroNoise * noiseUnit(params_.seed, t, i, kGyroscope));
}

}  // namespace kv::sim
