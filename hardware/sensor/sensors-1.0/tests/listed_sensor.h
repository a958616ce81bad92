// A sensor_t entry a test hands the sensor manager, as a handset's list would
// announce the sensor (the manager refuses sensors it has no entry for).
#pragma once

#include <hardware/sensors.h>

inline sensor_t listedSensor(int sensorId, int type, int32_t minDelayUs = 0,
                             int32_t maxDelayUs = 0) {
  sensor_t s{};
  s.name = "test";
  s.vendor = "test";
  s.version = 1;
  s.handle = sensorId + 1;
  s.type = type;
  s.minDelay = minDelayUs;
  s.maxDelay = maxDelayUs;
  s.flags = SENSOR_FLAG_CONTINUOUS_MODE;
  return s;
}
