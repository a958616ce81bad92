// The named sets of scenes kv-sensorsim offers for all the devices it serves.
#include <utility>

#include "sim/sensor_scenes.h"

namespace kv::sim {

namespace {

struct LivelyScene {
  const char* device;
  ScaledSensorScene (*make)(int64_t startNs);
};

ScaledSensorScene unscaled(SensorScene scene) {
  return [scene = std::move(scene)](const std::vector<int>&, uint64_t sequence,
                                    SensorRecord& record) { return scene(sequence, record); };
}

const LivelyScene kLively[] = {
    {"step_c", [](int64_t start) { return unscaled(walkScene(kLivelyStepsPerSecond, start)); }},
    {"ps", [](int64_t start) { return unscaled(proximityToggleScene(kLivelyProximitySeconds, start)); }},
    {"als", [](int64_t start) { return unscaled(lightScene(start)); }},
    {"situ", [](int64_t start) { return unscaled(gestureScene(kLivelyGestureSeconds, start)); }},
    {"baro", pressureDriftScene},
    {"hmdy", humidityScene},
};

}  // namespace

bool isSceneSet(const std::string& name) { return name == "table" || name == "lively"; }

bool setSceneSet(SensorSimulator& sim, const std::string& name, int64_t startNs) {
  if (!isSceneSet(name)) return false;
  for (const SensorDevice& device : sensorDevices()) {
    if (sim.hasDevice(device.misc)) sim.resetScene(device.misc);
  }
  if (name == "lively") {
    for (const LivelyScene& scene : kLively) {
      if (sim.hasDevice(scene.device)) sim.setScaledScene(scene.device, scene.make(startNs));
    }
  }
  return true;
}

}  // namespace kv::sim
