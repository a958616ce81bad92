// A handset in motion for the accelerometer, magnetometer and gyroscope: first
// turned (through all orientations, so that the field seen by the magnetometer
// sweeps the whole sphere, as its calibration needs; or lying level, round the
// vertical at a steady rate), then held still, lying level and screen up, at a
// list of headings. Values are pure functions of time, with deterministic
// noise, so that a test can compare what a consumer computed with the attitude
// and values at any sample's time.
//
// Frames: device x right, y top, z out of the screen; world x east, y north,
// z up. The device-to-world rotation of an attitude (heading h, pitch p, roll r)
// is Rz(-h) · Rx(-p) · Ry(r), taken in that order about the handset's own axes:
// from lying level, screen up, top pointing north, heading turns it clockwise
// seen from above by h, pitch then tips the top edge down by p about the
// handset's x axis (still horizontal), and roll then turns it by r about its
// y axis, the top edge (right edge down for r > 0). So:
//   - heading is clockwise from north, the azimuth of the top edge;
//   - pitch is the angle the top edge points below the horizon;
//   - the accelerometer reads g · (-sin r·cos p, -sin p, cos p·cos r), so that
//     pitch = asin(-a_y/|a|) for |p| <= 90°, and roll = asin(-a_x/|a|) where
//     pitch is 0 (in general roll = atan2(-a_x, a_z) for |r| < 90°);
//   - the field (0, F·cos I, -F·sin I) of a level handset pointing north is
//     tilt-compensated back to heading h by
//     atan2(-x·cos r - z·sin r, y·cos p - x·sin p·sin r + z·sin p·cos r).
// Level with heading 90 (top east), the field reads (-F·cos I, 0, -F·sin I).
//
// The tumble starts level, pointing north, and keeps pitch and roll moving all
// the time: heading turns round steadily, pitch swings within ±75°, roll within
// ±180° (screen down at its extremes), with periods in irrational ratios. The
// vertical turn lies level, screen up, its heading growing at a steady rate
// (clockwise seen from above for a positive rate) from its start heading.
//
// The gyroscope reads the angular velocity about the device's own axes,
// right-handed, in rad/s: ω with Rᵀ·dR/dt = [ω]×, R the device-to-world rotation.
// A vertical turn at w°/s reads (0, 0, -w·π/180). Each phase has its own
// angular velocity, taken from the phase at t (phases start at their first
// instant: the turn at 0, the holds at turnSeconds + k·holdSeconds); the jumps
// of attitude between phases are not turns, and the holds, the time before 0
// and the time after a turn without holds read 0 apart from noise.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

namespace kv::sim {

class SensorSimulator;

struct MotionParams {
  // How the handset turns first.
  enum class Turn {
    Tumble,    // through all orientations
    Vertical,  // lying level, screen up, round the vertical at turnRateDegPerSecond
  };
  double fieldUt = 50.0;              // strength of the earth's field, µT
  double inclinationDeg = 60.0;       // dip of the field below the horizon
  double hardIronUt[3] = {0, 0, 0};   // offset of the handset's own magnetism, device frame, µT
  double magNoiseUt = 0.3;            // magnetometer noise amplitude, µT
  double accNoise = 0.02;             // accelerometer noise amplitude, m/s²
  double gyroNoise = 0.002;           // gyroscope noise amplitude, rad/s
  Turn turn = Turn::Tumble;
  double turnSeconds = 20.0;          // first: turned
  double turnRateDegPerSecond = 30.0; // vertical turn: heading change per second
  double startHeadingDeg = 0.0;       // vertical turn: heading at 0 s
  std::vector<double> headingsDeg = {0, 90, 180, 270};  // then held still, lying level, at each
  double holdSeconds = 3.0;           // time held at each heading
  uint64_t seed = 1;                  // of the deterministic noise
};

// Lying level, screen up, still at `headingDeg` from the start on for ever (no
// turn, one hold; duration() is its holdSeconds, kFlatStillSeconds).
constexpr double kFlatStillSeconds = 60.0;
MotionParams flatStill(double headingDeg);

// Lying level, screen up, turning round the vertical from heading 0 at
// `degPerSecond` (clockwise seen from above when positive) for `seconds`; no
// holds: from then on it lies still at the heading it reached.
MotionParams steadyTurn(double degPerSecond, double seconds);

// Degrees: heading in [0, 360), pitch in [-90, 90], roll in [-180, 180].
struct Attitude {
  double headingDeg, pitchDeg, rollDeg;
};

class HandsetMotion {
 public:
  explicit HandsetMotion(const MotionParams& params);
  const MotionParams& params() const { return params_; }
  // turnSeconds + holdSeconds for each heading.
  double duration() const;
  // At t seconds from the start. Before 0: the start; from duration() on: the
  // last hold (the end of the turn when there are no holds).
  Attitude attitude(double t) const;
  // True in a hold phase (from turnSeconds on, when there are headings), with
  // the heading held there in *headingDeg (may be null).
  bool holding(double t, double* headingDeg) const;
  // m/s², device frame: the reaction to gravity (+g up), plus noise.
  void accelerometer(double t, float out[3]) const;
  // µT, device frame: the earth's field + hard iron + noise.
  void magnetometer(double t, float out[3]) const;
  // rad/s about the device axes, right-handed: the angular velocity + noise.
  void gyroscope(double t, float out[3]) const;

 private:
  // The attitude of the turn at s seconds, without clamping to the turn's time.
  Attitude turning(double s) const;
  MotionParams params_;
};

// Plays the motion on the simulator's "acc" and "mag" devices (both must have been added)
// and on "gyro" when that was added: each data record carries the values at
// (record.timestamp - startNs) seconds, scaled by the device's divisor as the table scene
// does. Returns false when "acc" or "mag" is missing. Other sensor ids of the devices keep
// the table scene.
bool playMotion(SensorSimulator& sim, std::shared_ptr<const HandsetMotion> motion, int64_t startNs);

}  // namespace kv::sim
