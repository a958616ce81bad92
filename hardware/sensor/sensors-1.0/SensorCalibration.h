// The one door of the drivers to every calibration routine: accelerometer and
// gyroscope calibration in ZyrInterface, the magnetometer library behind
// VendorInterface.
#pragma once

#include "VendorInterface.h"
#include "ZyrInterface.h"

// Every method forwards to the ZyrInterface singleton (accelerometer and gyroscope) or the
// VendorInterface singleton (magnetometer) taken at construction, and returns that result
// unchanged.
class SensorCalibration {
 public:
  // The null check and creation are not locked, so the first call has to come from one thread
  // before any other thread uses the instance.
  static SensorCalibration* getInstance();
  // After this, pointers obtained earlier must not be used; the next getInstance builds a new
  // object.
  static void destroyInstance();

  int accInitCalibration() { return mZyr->accInitCalibration(); }
  int accSetCalibration(sensorData* s) { return mZyr->accSetCalibration(s); }
  int accGetCalibration(sensorData* out) { return mZyr->accGetCalibration(out); }
  int accRunCalibration(sensorData* in, sensorData* out) { return mZyr->accRunCalibration(in, out); }
  int gyroInitCalibration() { return mZyr->gyroInitCalibration(); }
  int gyroSetCalibration(sensorData* s) { return mZyr->gyroSetCalibration(s); }
  int gyroGetCalibration(sensorData* out) { return mZyr->gyroGetCalibration(out); }
  int gyroSetTempCaliParameter(sensorData* s) { return mZyr->gyroSetTempCaliParameter(s); }
  int gyroGetTempCaliParameter(sensorData* out) { return mZyr->gyroGetTempCaliParameter(out); }
  int gyroRunCalibration(sensorData* in, sensorData* out) {
    return mZyr->gyroRunCalibration(in, out);
  }

  int magInitCalibration() { return mVendor->magInitLib(); }
  int magEnableCalibration(int en) { return mVendor->magEnableLib(en); }
  int magSetCalibration(sensorData* s) { return mVendor->setMagOffset(s->data); }
  // The library's offset into out->data[0..2].
  int magGetCalibration(sensorData* out);
  // These feed accelerometer and gyroscope samples into the same magnetometer library that the mag
  // calls above use.
  int magSetAccData(sensorData* s) { return mVendor->setAccData(s); }
  int magSetGyroData(sensorData* s) { return mVendor->setGyroData(s); }
  int magRunCalibration(sensorData* in, sensorData* out) { return mVendor->magCalibration(in, out); }

 private:
  SensorCalibration();

  // Both pointers are borrowed singletons; this class never deletes them.
  VendorInterface* mVendor;
  ZyrInterface* mZyr;

  static SensorCalibration* SensorCalibrationInstance;
};
