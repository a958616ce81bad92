/*
 * Holds one fixed table of the fused sensors and answers lookups on it: the whole table, a row by
 * sensor id through a linear scan, and how many values a row's kind carries. The table is built at
 * load time and never changes, so the pointers handed out stay valid.
 */
#include "FusedSensors.h"

#include <hardware/sensors.h>

namespace {

// Each row's index equals its position, 0 to 10, so fusedSensors()[i].index == i; a new row goes
// at the end with the next index, and kFusedSensorCount must grow with it, as more initializers
// than the array size do not compile.
const FusedSensor kFused[kFusedSensorCount] = {
    {2, 0, SENSOR_TYPE_ORIENTATION, FusedValues::Three, "orientation flush complete, mFlushCnt:%d\n"},
    {14, 1, SENSOR_TYPE_GAME_ROTATION_VECTOR, FusedValues::Four, "grv flush complete, mFlushCnt:%d\n"},
    {19, 2, SENSOR_TYPE_GEOMAGNETIC_ROTATION_VECTOR, FusedValues::Four,
     "gmrv flush complete, mFlushCnt:%d\n"},
    {10, 3, SENSOR_TYPE_ROTATION_VECTOR, FusedValues::Four, "rv flush complete, mFlushCnt:%d\n"},
    {9, 4, SENSOR_TYPE_LINEAR_ACCELERATION, FusedValues::Three, "la flush complete, mFlushCnt:%d\n"},
    {8, 5, SENSOR_TYPE_GRAVITY, FusedValues::Three, "grav flush complete, mFlushCnt:%d\n"},
    {34, 6, SENSOR_TYPE_ACCELEROMETER_UNCALIBRATED, FusedValues::Six,
     "unacc flush complete, mFlushCnt:%d\n"},
    {15, 7, SENSOR_TYPE_GYROSCOPE_UNCALIBRATED, FusedValues::Six,
     "ungyro flush complete, mFlushCnt:%d\n"},
    {13, 8, SENSOR_TYPE_MAGNETIC_FIELD_UNCALIBRATED, FusedValues::Six,
     "unmag flush complete, mFlushCnt:%d\n"},
    {57, 9, 0, FusedValues::None, "flush complete, mFlushCnt:%d\n"},
    {70, 10, 65536 + 70 + 1, FusedValues::Vendor70, "ungyro flush complete, mFlushCnt:%d\n"},
};

}  // namespace

const FusedSensor* fusedSensors() { return kFused; }

// Scans the rows in order and returns the first whose id matches; e.g. 14 gives the row at index
// 1, and an id in no row gives null.
const FusedSensor* findFusedSensor(int sensorId) {
  for (const FusedSensor& f : kFused)
    if (f.id == sensorId) return &f;
  return nullptr;
}

int fusedSensorIndex(int sensorId) {
  const FusedSensor* f = findFusedSensor(sensorId);
  return f ? f->index : -1;
}

// Vendor70 and None fall to the default and give 0.
int fusedValueCount(FusedValues values) {
  switch (values) {
    case FusedValues::Three: return 3;
    case FusedValues::Four: return 4;
    case FusedValues::Six: return 6;
    default: return 0;
  }
}
