// Kernel sensor lists of simulated handsets: "/dev/sensorlist" written so that
// the sensor module sees the chips a handset has. Its seven 16-byte slots name
// one chip each, by kind (SensorListSlot); an empty slot names none.
#pragma once

#include <stddef.h>

#include <string>

#include "sim/sensor_simulator.h"

namespace kv::sim {

enum SensorListSlot : size_t {
  kAccelerometerSlot = 0,
  kGyroscopeSlot = 1,
  kMagnetometerSlot = 2,
  kLightSlot = 3,
  kProximitySlot = 4,
  kPressureSlot = 5,
  kOtherSlot = 6,
};

// The gyroscope name of a handset without a gyroscope chip. The sensor module
// (when its libsensorlist_cust loads) takes a gyroscope named so, or "NULL",
// as no hardware gyroscope.
constexpr const char kVirtualGyroName[] = "virtual_gyro";

// Writes "/dev/sensorlist" with `name` in the gyroscope slot and the other
// slots empty. False when the name is longer than a slot (16 bytes) or the
// file cannot be written.
bool nameGyroscope(SensorSimulator& sim, const std::string& name);

}  // namespace kv::sim
