// The accelerometer driver (driver index 0, sensor id 0, Android type 1).
#pragma once

#include "PhysicalSensor.h"

class AccelerationSensor : public PhysicalSensor {
 public:
  AccelerationSensor();

 protected:
  bool convertData(const sensor_event& record) override;
};
