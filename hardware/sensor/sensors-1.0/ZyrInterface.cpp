/*
 * A lazily created shared instance adapts sensorData records to the imucalib calibration calls.
 * The init and set operations seed the library's parameters, and the get operations copy them back
 * into a record. The run operations feed one sample together with the time since that sensor's own
 * previous run. The accelerometer and gyroscope each keep a separate last timestamp, so their runs
 * can interleave without shortening each other's steps.
 */
#include "ZyrInterface.h"

#include <string.h>

#include <imucalib.h>

ZyrInterface* ZyrInterface::ZyrInterfaceInstance = nullptr;

ZyrInterface* ZyrInterface::getInstance() {
  if (!ZyrInterfaceInstance) ZyrInterfaceInstance = new ZyrInterface();
  return ZyrInterfaceInstance;
}

void ZyrInterface::destroyInstance() {
  // Clearing the pointer lets the next getInstance build a fresh object, whose last timestamps are
  // 0, so its first run step is 0 again.
  delete ZyrInterfaceInstance;
  ZyrInterfaceInstance = nullptr;
}

int32_t ZyrInterface::timeStep(int64_t last, int64_t now) {
  // A last of 0 means no earlier sample. A stamp going backwards, such as last 2000000000 and now
  // 1000000000, also gives 0.
  if (last == 0 || now <= last) return 0;
  // Both are CLOCK_BOOTTIME stamps: now - last cannot overflow for now > last >= 0,
  // but guard the subtraction for arbitrary kernel values all the same.
  if (last < 0 && now > INT64_MAX + last) return INT32_MAX;
  // For example, 1000000000 to 1005000000 gives 5000000. A gap of 1000000000 to 3500000000 is
  // 2500000000, which is above INT32_MAX, so it returns INT32_MAX.
  int64_t dt = now - last;
  return dt > INT32_MAX ? INT32_MAX : static_cast<int32_t>(dt);
}

namespace {

// Runs one sample through a library routine and fills out as the callers
// expect: the sample's time, the routine's three values and its accuracy.
template <typename Run>
int runCalibration(int64_t* last, sensorData* in, sensorData* out, Run run) {
  // The stamp is stored whatever dt came out, so after a backward jump the next step is measured
  // from this sample.
  int32_t dt = ZyrInterface::timeStep(*last, in->timestamp);
  *last = in->timestamp;
  // Zeroed so that out carries zeros in any slot the routine leaves unwritten.
  float result[3] = {0, 0, 0};
  int32_t accuracy = 0;
  run(dt, result, &accuracy);
  out->timestamp = in->timestamp;
  memcpy(out->data, result, sizeof result);
  // The routine's accuracy is narrowed to the record's 8-bit status.
  out->status = static_cast<int8_t>(accuracy);
  return 0;
}

}  // namespace

int ZyrInterface::accInitCalibration() {
  const float zero[3] = {0, 0, 0};
  Acc_init_calibration(zero);
  return 0;
}

int ZyrInterface::accSetCalibration(sensorData* s) {
  // Setting reuses the init call, with the record's first three values as the starting parameters.
  Acc_init_calibration(s->data);
  return 0;
}

int ZyrInterface::accGetCalibration(sensorData* out) {
  float bias[3] = {0, 0, 0};
  Acc_get_calibration_parameter(bias);
  memcpy(out->data, bias, sizeof bias);
  return 0;
}

int ZyrInterface::accRunCalibration(sensorData* in, sensorData* out) {
  return runCalibration(&mAccLastTimestamp, in, out, [in](int32_t dt, float* result, int32_t* acc) {
    Acc_run_calibration(dt, in->data, result, acc);
  });
}

int ZyrInterface::gyroInitCalibration() {
  const float zero[3] = {0, 0, 0};
  Gyro_init_calibration(zero, zero);
  return 0;
}

// This does nothing; gyroscope parameters are seeded only through gyroSetTempCaliParameter.
int ZyrInterface::gyroSetCalibration(sensorData*) { return 0; }

int ZyrInterface::gyroGetCalibration(sensorData* out) {
  // All three arrays must be supplied, but only the first three values go back.
  float bias[3] = {0, 0, 0}, slope[3] = {0, 0, 0}, intercept[3] = {0, 0, 0};
  Gyro_get_calibration_parameter(bias, slope, intercept);
  memcpy(out->data, bias, sizeof bias);
  return 0;
}

int ZyrInterface::gyroSetTempCaliParameter(sensorData* s) {
  // The first three data values go as the first argument and data[3..5] as the second.
  Gyro_init_calibration(s->data, s->data + 3);
  return 0;
}

int ZyrInterface::gyroGetTempCaliParameter(sensorData* out) {
  float bias[3] = {0, 0, 0}, slope[3] = {0, 0, 0}, intercept[3] = {0, 0, 0};
  Gyro_get_calibration_parameter(bias, slope, intercept);
  // Slope goes into data[0..2] and intercept into data[3..5], which is the layout
  // gyroSetTempCaliParameter reads.
  memcpy(out->data, slope, sizeof slope);
  memcpy(out->data + 3, intercept, sizeof intercept);
  return 0;
}

int ZyrInterface::gyroRunCalibration(sensorData* in, sensorData* out) {
  return runCalibration(&mGyroLastTimestamp, in, out, [in](int32_t dt, float* result, int32_t* acc) {
    // The fourth value of the input record goes as the routine's last argument.
    Gyro_run_calibration(dt, in->data, result, acc, in->data[3]);
  });
}
