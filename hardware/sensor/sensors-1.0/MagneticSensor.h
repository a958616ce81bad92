// The magnetometer driver (driver index 1, sensor id 1, Android type 2): the
// kernel's field samples run through the magnetometer library, which gives the
// calibrated field and its accuracy.
#pragma once

#include "PhysicalSensor.h"
#include "SensorConnection.h"

class MagneticSensor : public PhysicalSensor {
 public:
  MagneticSensor();
  ~MagneticSensor() override;

  // The pattern, then the library is told.
  int enable(int32_t sensorId, int enabled) override;

 protected:
  bool convertData(const sensor_event& record) override;

 private:
  // Its client connection with the sensor manager (module number 1); it
  // subscribes to nothing through it.
  SensorConnection* mConnection = nullptr;
  // Accuracy of the previous data record (the module has one magnetometer
  // driver); a change saves the library's offset. Polling thread only.
  int8_t mLastStatus = 0;
};
