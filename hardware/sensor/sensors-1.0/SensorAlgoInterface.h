// The interface of the calibration and fusion back-ends behind
// SensorCalibration: the magnetometer library (VendorInterface) and the
// in-house accelerometer and gyroscope routines (ZyrInterface).
#pragma once

#include <magcal/mag_lib_api.h>

class SensorAlgoInterface {
 public:
  virtual ~SensorAlgoInterface() = default;
  virtual int setGyroData(sensorData* sample) = 0;
  virtual int setAccData(sensorData* sample) = 0;
  virtual int setMagData(sensorData* sample) = 0;
  virtual int getGravity(sensorData* out) = 0;
  virtual int getRotationVector(sensorData* out) = 0;
  virtual int getOrientation(sensorData* out) = 0;
  virtual int getLinearaccel(sensorData* out) = 0;
  virtual int getGameRotationVector(sensorData* out) = 0;
  virtual int getGeoMagnetic(sensorData* out) = 0;
};
