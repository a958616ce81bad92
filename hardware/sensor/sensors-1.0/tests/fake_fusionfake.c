/* A magnetometer library for the fusion tests: every getter fills its record
 * with values that name the getter, the field passes through calibration
 * unchanged, and the samples handed to it are counted. */
#include <magcal/mag_lib_api.h>

#include "fake_fusionfake.h"

/* Gives the counters and the interface table default visibility, so they stay exported from the
   shared library even when it is built with hidden visibility. */
#define EXPORT __attribute__((visibility("default")))

/* These start at zero as static storage and only ever go up; each setter bumps its own slot, so a
   test reads how many samples of each kind the library was handed. */
EXPORT int fusionfake_samples[3]; /* accelerometer, magnetometer, gyroscope */

static int initLib(const LibInitParams* p) {
  (void)p;
  return 0;
}
static int enableLib(int en) {
  (void)en;
  return 0;
}
/* Always reports the header's fixed bias; setOffset discards what it is given, so a stored offset
   never changes this answer. */
static int getOffset(float* o) {
  o[0] = FUSIONFAKE_MAG_BIAS_X;
  o[1] = FUSIONFAKE_MAG_BIAS_Y;
  o[2] = FUSIONFAKE_MAG_BIAS_Z;
  return 0;
}
static int setOffset(float* o) {
  (void)o;
  return 0;
}
static int setAcc(const libSensorData* s) {
  (void)s;
  ++fusionfake_samples[0];
  return 0;
}
static int setMag(const libSensorData* s) {
  (void)s;
  ++fusionfake_samples[1];
  return 0;
}
static int setGyro(const libSensorData* s) {
  (void)s;
  ++fusionfake_samples[2];
  return 0;
}
/* Copies x, y, z and the timestamp straight through and reports status 3; only data[0] to data[2]
   are written, so the rest of out keeps what the caller put there. */
static int doCaliApi(const libSensorData* in, sensorData* out) {
  out->timestamp = in->timestamp;
  out->data[0] = in->x;
  out->data[1] = in->y;
  out->data[2] = in->z;
  out->status = 3;
  return 0;
}

/* Each getter fills out with the record built for its own enum value (gravity uses 1), so the
   values show which getter answered. */
#define GETTER(name, k)                 \
  static int name(sensorData* out) {    \
    fusionfake_expected(k, out);        \
    return 0;                           \
  }
GETTER(gravity, FUSIONFAKE_GRAVITY)
GETTER(rotationVector, FUSIONFAKE_ROTATION_VECTOR)
GETTER(orientation, FUSIONFAKE_ORIENTATION)
GETTER(linearAccel, FUSIONFAKE_LINEAR_ACCEL)
GETTER(gameRotationVector, FUSIONFAKE_GAME_ROTATION_VECTOR)
GETTER(geoMagnetic, FUSIONFAKE_GEOMAGNETIC)
GETTER(virtualGyro, FUSIONFAKE_VIRTUAL_GYRO)

EXPORT const MagLibApiInterface MAG_LIB_API_INTERFACE = {
    .initLib = initLib,
    .enableLib = enableLib,
    .caliApiGetOffset = getOffset,
    .caliApiSetOffset = setOffset,
    .caliApiSetGyroData = setGyro,
    .caliApiSetAccData = setAcc,
    .caliApiSetMagData = setMag,
    .doCaliApi = doCaliApi,
    .getGravity = gravity,
    .getRotationVector = rotationVector,
    .getOrientation = orientation,
    .getLinearaccel = linearAccel,
    .getGameRotationVector = gameRotationVector,
    .getGeoMagnetic = geoMagnetic,
    .getVirtualGyro = virtualGyro,
};
