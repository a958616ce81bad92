/*
 * Holds the lazily created process-wide SensorCalibration and the one call that needs adapting.
 * The magnetometer offset is read into a zeroed local array, then copied into the caller's sample,
 * whatever the library returns.
 */
#include "SensorCalibration.h"

#include <string.h>

SensorCalibration* SensorCalibration::SensorCalibrationInstance = nullptr;

SensorCalibration* SensorCalibration::getInstance() {
  if (!SensorCalibrationInstance) SensorCalibrationInstance = new SensorCalibration();
  return SensorCalibrationInstance;
}

void SensorCalibration::destroyInstance() {
  delete SensorCalibrationInstance;
  SensorCalibrationInstance = nullptr;
}

SensorCalibration::SensorCalibration()
    : mVendor(VendorInterface::getInstance()), mZyr(ZyrInterface::getInstance()) {}

int SensorCalibration::magGetCalibration(sensorData* out) {
  float offset[3] = {0, 0, 0};
  int r = mVendor->getMagOffset(offset);
  memcpy(out->data, offset, sizeof offset);
  return r;
}
