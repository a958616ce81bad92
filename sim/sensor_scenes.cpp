// Scenes of a handset in use: walking, a hand passing the proximity sensor,
// changing light, drifting pressure and humidity.
#include "sim/sensor_scenes.h"

#include <math.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "scene_noise.h"
#include "sensor_scene.h"

namespace kv::sim {

namespace {

constexpr int kSignificantMotion = 16;
constexpr int kStepDetector = 17;
constexpr int kStepCounter = 18;
constexpr int kLight = 4;
constexpr int kLightChannels = 69;
constexpr int kProximity = 7;
constexpr int kWakeGesture = 22;
constexpr int kPressure = 5;
constexpr int kHumidity = 11;

constexpr int32_t kFar = 2;  // distance + 1
constexpr int32_t kNear = 1;

// Channel words of the light device per lux (the last is the lux itself).
constexpr double kChannelPerLux[4] = {1.0 / 3, 2.0 / 5, 4.0 / 15, 1.0};

// Seconds from startNs to the record; 0 before the start.
double secondsSince(int64_t startNs, const SensorRecord& record) {
  return record.timestamp > startNs ? static_cast<double>(record.timestamp - startNs) / 1e9 : 0.0;
}

// What a scene remembers of one sensor id's stream.
struct StreamMemory {
  int64_t value = 0;  // the value last reported (or, for one-shot ids, the baseline)
  bool done = false;  // the one-shot record went out
};

// The memory of every sensor id a scene serves, shared by the scene's copies.
class SceneMemory {
 public:
  // Calls use(memory, fresh) under the lock. A stream that starts (sequence 0,
  // or the id's first sample) gets a fresh memory holding `initial`.
  template <typename Use>
  bool with(int id, uint64_t sequence, int64_t initial, Use use) {
    std::lock_guard<std::mutex> hold(lock_);
    auto [it, added] = streams_.try_emplace(id);
    const bool fresh = added || sequence == 0;
    if (fresh) it->second = StreamMemory{initial, false};
    return use(it->second, fresh);
  }

 private:
  std::mutex lock_;
  std::map<int, StreamMemory> streams_;
};

// Emits `value` on the stream's first record and whenever it differs from
// the last one emitted.
bool onChange(SceneMemory& memory, int id, uint64_t sequence, int64_t value) {
  return memory.with(id, sequence, value, [value](StreamMemory& m, bool fresh) {
    const bool changed = fresh || value != m.value;
    m.value = value;
    return changed;
  });
}

double drifting(const Drift& drift, int id, double seconds, int64_t timestampNs) {
  return drift.centre + drift.amplitude * sin(2 * M_PI * seconds / drift.periodSeconds) +
         drift.noise * noiseOf(id, 0, static_cast<uint64_t>(timestampNs));
}

ScaledSensorScene driftScene(const Drift& drift, int id, int64_t startNs) {
  return [drift, id, startNs](const std::vector<int>& divisors, uint64_t, SensorRecord& record) {
    if (record.handle != id) return false;
    const double value = drifting(drift, id, secondsSince(startNs, record), record.timestamp);
    record.word[0] = static_cast<int32_t>(lround(value * divisorOf(divisors, 0)));
    return true;
  };
}

// Whole periods from startNs to the record (a period that is not a positive
// number never ends).
int64_t periodsSince(double periodSeconds, int64_t startNs, const SensorRecord& record) {
  const double period = isfinite(periodSeconds) && periodSeconds > 0 ? periodSeconds : INFINITY;
  return static_cast<int64_t>(
      std::min(floor(secondsSince(startNs, record) / period), static_cast<double>(INT32_MAX)));
}

}  // namespace

SensorScene walkScene(double stepsPerSecond, int64_t startNs) {
  auto memory = std::make_shared<SceneMemory>();
  const double rate = isfinite(stepsPerSecond) && stepsPerSecond > 0 ? stepsPerSecond : 0.0;
  return [memory, rate, startNs](uint64_t sequence, SensorRecord& record) {
    const double taken = floor(secondsSince(startNs, record) * rate);
    const auto steps = static_cast<int64_t>(std::min(taken, static_cast<double>(INT32_MAX)));
    switch (record.handle) {
      case kStepDetector:
        record.word[0] = 1;
        return memory->with(kStepDetector, sequence, steps, [steps](StreamMemory& m, bool fresh) {
          const bool stepped = !fresh && steps > m.value;
          m.value = std::max(m.value, steps);
          return stepped;
        });
      case kStepCounter:
        record.word[0] = static_cast<int32_t>(steps);
        return memory->with(kStepCounter, sequence, steps, [steps](StreamMemory& m, bool fresh) {
          const bool grew = fresh || steps > m.value;
          m.value = std::max(m.value, steps);
          return grew;
        });
      case kSignificantMotion:
        record.word[0] = 1;
        return memory->with(kSignificantMotion, sequence, steps, [steps](StreamMemory& m, bool) {
          if (m.done || steps < m.value + kSignificantSteps) return false;
          m.done = true;
          return true;
        });
      default:
        return false;
    }
  };
}

SensorScene proximityToggleScene(double periodSeconds, int64_t startNs) {
  auto memory = std::make_shared<SceneMemory>();
  return [memory, periodSeconds, startNs](uint64_t sequence, SensorRecord& record) {
    if (record.handle != kProximity) return false;
    const int64_t phase = periodsSince(periodSeconds, startNs, record);
    record.word[0] = phase % 2 == 0 ? kFar : kNear;
    return onChange(*memory, kProximity, sequence, phase);
  };
}

SensorScene lightScene(int64_t startNs) {
  auto memory = std::make_shared<SceneMemory>();
  return [memory, startNs](uint64_t sequence, SensorRecord& record) {
    if (record.handle != kLight && record.handle != kLightChannels) return false;
    constexpr size_t kLevels = std::size(kLightLevels);
    const double step = floor(secondsSince(startNs, record) / kLightStepSeconds);
    const int32_t lux = kLightLevels[static_cast<size_t>(fmod(step, kLevels))];
    if (record.handle == kLight) {
      record.word[0] = lux;
    } else {
      for (size_t i = 0; i < std::size(kChannelPerLux); ++i)
        record.word[i] = static_cast<int32_t>(lround(lux * kChannelPerLux[i]));
    }
    return onChange(*memory, record.handle, sequence, lux);
  };
}

SensorScene gestureScene(double periodSeconds, int64_t startNs) {
  auto memory = std::make_shared<SceneMemory>();
  return [memory, periodSeconds, startNs](uint64_t sequence, SensorRecord& record) {
    if (record.handle != kWakeGesture) return false;
    const int64_t gestures = periodsSince(periodSeconds, startNs, record);
    record.word[0] = 1;
    // One record per gesture, none before the first one is due.
    return onChange(*memory, kWakeGesture, sequence, gestures) && gestures > 0;
  };
}

ScaledSensorScene pressureDriftScene(int64_t startNs) {
  return driftScene(kPressureDrift, kPressure, startNs);
}

ScaledSensorScene humidityScene(int64_t startNs) {
  return driftScene(kHumidityDrift, kHumidity, startNs);
}

}  // namespace kv::sim
