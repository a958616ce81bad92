// The named sets of scenes kv-sensorsim offers for all the devices it serves.
#include <memory>
#include <utility>

#include "sim/handset_motion.h"
#include "sim/sensor_scenes.h"

namespace kv::sim {

namespace {

// Pairs a device name with a factory that builds that device's scene from the start time.
struct LivelyScene {
  const char* device;
  ScaledSensorScene (*make)(int64_t startNs);
};

// Adapts an unscaled scene to the scaled form by ignoring the divisors.
ScaledSensorScene unscaled(SensorScene scene) {
  return [scene = std::move(scene)](const std::vector<int>&, uint64_t sequence,
                                    SensorRecord& record) { return scene(sequence, record); };
}

// Only the pressure and humidity drifts scale by the device's divisors; the other scenes write raw
// words.
const LivelyScene kLively[] = {
    {"step_c", [](int64_t start) { return unscaled(walkScene(kLivelyStepsPerSecond, start)); }},
    {"ps", [](int64_t start) { return unscaled(proximityToggleScene(kLivelyProximitySeconds, start)); }},
    {"als", [](int64_t start) { return unscaled(lightScene(start)); }},
    {"situ", [](int64_t start) { return unscaled(gestureScene(kLivelyGestureSeconds, start)); }},
    {"baro", pressureDriftScene},
    {"hmdy", humidityScene},
};

void playLively(SensorSimulator& sim, int64_t startNs) {
  for (const LivelyScene& scene : kLively) {
    // Devices the simulator lacks are skipped, so a handset with only some of these gets lively
    // scenes on those alone.
    if (sim.hasDevice(scene.device)) sim.setScaledScene(scene.device, scene.make(startNs));
  }
}

// A motion on acc, mag and gyro; nothing without acc or mag.
void playMotionOf(SensorSimulator& sim, const MotionParams& params, int64_t startNs) {
  playMotion(sim, std::make_shared<const HandsetMotion>(params), startNs);
}

struct SceneSet {
  const char* name;
  void (*play)(SensorSimulator& sim, int64_t startNs);  // over the table scene
};

// The table set plays nothing, leaving the scenes that setSceneSet has just reset.
const SceneSet kSets[] = {
    {"table", [](SensorSimulator&, int64_t) {}},
    {"lively", playLively},
    {"turn",
     [](SensorSimulator& sim, int64_t start) {
       playMotionOf(sim, steadyTurn(kTurnDegPerSecond, kTurnSeconds), start);
     }},
    {"flat",
     [](SensorSimulator& sim, int64_t start) {
       playMotionOf(sim, flatStill(kFlatHeadingDeg), start);
     }},
};

// Linear search by exact name; nullptr when none matches.
const SceneSet* findSet(const std::string& name) {
  for (const SceneSet& set : kSets) {
    if (name == set.name) return &set;
  }
  return nullptr;
}

}  // namespace

bool isSceneSet(const std::string& name) { return findSet(name) != nullptr; }

bool setSceneSet(SensorSimulator& sim, const std::string& name, int64_t startNs) {
  const SceneSet* set = findSet(name);
  // An unknown name changes no scene.
  if (!set) return false;
  // Every present device is reset first, so no scene from a previous set lingers: after lively,
  // turn would otherwise leave the step counter walking.
  for (const SensorDevice& device : sensorDevices()) {
    if (sim.hasDevice(device.misc)) sim.resetScene(device.misc);
  }
  set->play(sim, startNs);
  return true;
}

}  // namespace kv::sim
