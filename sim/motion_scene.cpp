// Playing a handset motion on the simulated accelerometer, magnetometer and
// gyroscope.
#include <math.h>

#include "sensor_scene.h"
#include "sim/handset_motion.h"
#include "sim/sensor_simulator.h"

namespace kv::sim {

namespace {

// One sensor fed by the motion: the member function fills three float values for t seconds after
// the start.
struct MotionChannel {
  const char* device;
  void (HandsetMotion::*values)(double t, float out[3]) const;
  bool required;  // else played only when the simulator has the device
};

const MotionChannel kChannels[] = {
    {"acc", &HandsetMotion::accelerometer, true},
    {"mag", &HandsetMotion::magnetometer, true},
    {"gyro", &HandsetMotion::gyroscope, false},
};

}  // namespace

bool playMotion(SensorSimulator& sim, std::shared_ptr<const HandsetMotion> motion,
                int64_t startNs) {
  if (!motion) return false;
  for (const MotionChannel& channel : kChannels) {
    // A missing "acc" or "mag" returns false before any scene is replaced; "gyro" is skipped when
    // absent.
    if (channel.required && !sim.hasDevice(channel.device)) return false;
  }
  for (const MotionChannel& channel : kChannels) {
    if (!sim.hasDevice(channel.device)) continue;
    const int id = findSensorDevice(channel.device)->primaryId;
    auto values = channel.values;
    auto scene = [motion, startNs, id, values](const std::vector<int>& divisors, uint64_t sequence,
                                               SensorRecord& record) {
      // Records of the device's other sensor ids keep the table scene.
      if (record.handle != id) return tableScene(divisors, sequence, record);
      float value[3];
      ((*motion).*values)(static_cast<double>(record.timestamp - startNs) / 1e9, value);
      const double scale = divisorOf(divisors, 0);
      // Values are scaled by the first divisor and rounded: with a scale of 1000, 9.81 becomes
      // 9810.
      for (int i = 0; i < 3; ++i) record.word[i] = static_cast<int32_t>(lround(value[i] * scale));
      return true;
    };
    if (!sim.setScaledScene(channel.device, scene)) return false;
  }
  return true;
}

}  // namespace kv::sim
