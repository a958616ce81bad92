// Kernel sensor lists of simulated handsets.
#include "sim/sensor_lists.h"

#include <vector>

namespace kv::sim {

bool nameGyroscope(SensorSimulator& sim, const std::string& name) {
  std::vector<std::string> names(kSensorListSlots);
  names[kGyroscopeSlot] = name;
  return sim.setSensorList(names);
}

}  // namespace kv::sim
