// Named scenes of a handset in use, for one device each, and the named sets of
// scenes that kv-sensorsim offers. Values are functions of the record's
// timestamp (CLOCK_BOOTTIME ns, as `startNs`), with deterministic noise. The
// on-change scenes (steps, proximity, light) remember what each sensor id last
// reported, so that they emit only on a change; a stream that starts again
// (sequence 0) starts afresh. Each scene returns false for sensor ids it does
// not produce. A scene may be called from one thread at a time per copy; copies
// share their memory.
#pragma once

#include <stdint.h>

#include <string>

#include "sim/sensor_simulator.h"

namespace kv::sim {

// "step_c": walking at `stepsPerSecond` from startNs on, step k (1, 2, ...) at
// startNs + k / stepsPerSecond.
//   - step detector (id 17): word[0] = 1 on a record when a step was taken
//     since the previous record of the stream (nothing on its first);
//   - step counter (id 18): word[0] = steps since startNs, on the stream's
//     first record and then whenever it grew;
//   - significant motion (id 16): word[0] = 1, once per stream, when
//     kSignificantSteps steps were taken since its first record;
//   - nothing for id 65.
constexpr int kSignificantSteps = 5;
SensorScene walkScene(double stepsPerSecond, int64_t startNs);

// "ps" (id 7): word[0] = distance + 1 as the kernel sends it: far (2) for the
// first `periodSeconds`, then near (1), far, ... emitted when it changes (and
// on the stream's first record).
SensorScene proximityToggleScene(double periodSeconds, int64_t startNs);

// "als": the lux of id 4 steps through kLightLevels, kLightStepSeconds each,
// starting at the first; id 69 gives four channel words that follow the lux
// (the last is the lux). Both emitted when they change.
constexpr int32_t kLightLevels[] = {50, 300, 1000, 300};
constexpr double kLightStepSeconds = 2.0;
SensorScene lightScene(int64_t startNs);

// A value drifting slowly: centre + amplitude · sin(2π · t / period) + noise ·
// (a number in [-1, 1)), with t the seconds since startNs.
struct Drift {
  double centre, amplitude, periodSeconds, noise;
};
constexpr Drift kPressureDrift = {1013.25, 0.5, 120.0, 0.02};  // hPa
constexpr Drift kHumidityDrift = {45.0, 5.0, 300.0, 0.1};      // %

// "situ": a wake gesture (id 22, word[0] = 1) every period from startNs on,
// one record each; the first is due one period after startNs.
SensorScene gestureScene(double periodSeconds, int64_t startNs);

// "baro" (id 5) and "hmdy" (id 11): the drifts above, on every record, scaled
// by the device's divisor.
ScaledSensorScene pressureDriftScene(int64_t startNs);
ScaledSensorScene humidityScene(int64_t startNs);

// Sets of scenes for every device the simulator serves:
//   "table"  - the default scene (a handset lying still on a table);
//   "lively" - a handset in use from startNs on: walkScene(kLivelyStepsPerSecond)
//              on "step_c", proximityToggleScene(kLivelyProximitySeconds) on "ps",
//              lightScene on "als", gestureScene(kLivelyGestureSeconds) on
//              "situ", pressureDriftScene on "baro" and humidityScene on
//              "hmdy"; the other devices keep the table scene;
//   "turn"   - a handset lying level, screen up, turning clockwise seen from
//              above from heading 0 at startNs: playMotion of
//              steadyTurn(kTurnDegPerSecond, kTurnSeconds) on "acc", "mag" and
//              "gyro" (sim/handset_motion.h);
//   "flat"   - a handset lying level, screen up, still at kFlatHeadingDeg:
//              playMotion of flatStill(kFlatHeadingDeg) on "acc", "mag" and
//              "gyro", in the motion's field (unlike the table scene's).
// The motion sets need "acc" and "mag": without either every device keeps the
// table scene. False, setting nothing, for another name.
constexpr double kLivelyStepsPerSecond = 2.0;
constexpr double kLivelyProximitySeconds = 1.0;
constexpr double kLivelyGestureSeconds = 3.0;
constexpr double kTurnDegPerSecond = 30.0;
constexpr double kTurnSeconds = 24 * 3600.0;
constexpr double kFlatHeadingDeg = 0.0;
bool isSceneSet(const std::string& name);
bool setSceneSet(SensorSimulator& sim, const std::string& name, int64_t startNs);

}  // namespace kv::sim
