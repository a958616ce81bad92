// The pedometer driver (driver index 8, sensor id 54, Android type 65591):
// distance, step length, step count and step frequency.
#pragma once

#include "PhysicalSensor.h"

class PedometerSensor : public PhysicalSensor {
 public:
  PedometerSensor();

 protected:
  bool convertData(const sensor_event& record) override;
};
