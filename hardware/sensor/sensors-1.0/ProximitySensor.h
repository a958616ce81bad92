// The proximity driver (driver index 4, sensor id 7, Android type 8). The
// kernel sends the distance plus one; each report goes out once.
#pragma once

#include <atomic>

#include "PhysicalSensor.h"

class ProximitySensor : public PhysicalSensor {
 public:
  ProximitySensor();

  int enable(int32_t sensorId, int enabled) override;

 protected:
  bool processEvent(const sensor_event& record) override;
  bool convertData(const sensor_event& record) override;

 private:
  // The distance waiting to be reported; -1 when none (set by enable on a
  // request thread, read on the polling thread).
  std::atomic<float> mDistance{-1};
};
