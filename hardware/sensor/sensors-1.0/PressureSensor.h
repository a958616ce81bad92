// The barometer driver (driver index 5, sensor id 5, Android type 6): hPa.
#pragma once

#include "PhysicalSensor.h"

class PressureSensor : public PhysicalSensor {
 public:
  PressureSensor();

 protected:
  bool convertData(const sensor_event& record) override;
};
