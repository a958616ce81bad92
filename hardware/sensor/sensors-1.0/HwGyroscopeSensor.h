// The hardware gyroscope driver (driver index 2 on handsets with one, sensor
// id 3, Android type 4): rates in rad/s, with bias, calibration and
// temperature calibration kept in files.
#pragma once

#include "PhysicalSensor.h"

class HwGyroscopeSensor : public PhysicalSensor {
 public:
  HwGyroscopeSensor();

 protected:
  bool convertData(const sensor_event& record) override;
};
