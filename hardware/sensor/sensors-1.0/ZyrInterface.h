// The accelerometer and gyroscope calibration routines of libimucalib. Each
// run operation passes the library the time since its own previous sample.
#pragma once

#include <stdint.h>

#include "SensorAlgoInterface.h"

class ZyrInterface : public SensorAlgoInterface {
 public:
  static ZyrInterface* getInstance();
  static void destroyInstance();

  int accInitCalibration();
  int accSetCalibration(sensorData* s);
  int accGetCalibration(sensorData* out);
  int accRunCalibration(sensorData* in, sensorData* out);
  int gyroInitCalibration();
  int gyroSetCalibration(sensorData* s);
  int gyroGetCalibration(sensorData* out);
  int gyroSetTempCaliParameter(sensorData* s);
  int gyroGetTempCaliParameter(sensorData* out);
  int gyroRunCalibration(sensorData* in, sensorData* out);

  // The fusion slots: this back-end computes none of them.
  int setGyroData(sensorData*) override { return 0; }
  int setAccData(sensorData*) override { return 0; }
  int setMagData(sensorData*) override { return 0; }
  int getGravity(sensorData*) override { return 0; }
  int getRotationVector(sensorData*) override { return 0; }
  int getOrientation(sensorData*) override { return 0; }
  int getLinearaccel(sensorData*) override { return 0; }
  int getGameRotationVector(sensorData*) override { return 0; }
  int getGeoMagnetic(sensorData*) override { return 0; }

  // The time step handed to the library for a sample at `now` after one at
  // `last` (0 for the first sample). The library takes 32 bits: a gap longer
  // than it can hold saturates instead of wrapping into a negative or short
  // step, and a step back in time counts as none.
  static int32_t timeStep(int64_t last, int64_t now);

 private:
  ZyrInterface() = default;

  int64_t mAccLastTimestamp = 0;
  int64_t mGyroLastTimestamp = 0;

  static ZyrInterface* ZyrInterfaceInstance;
};
