/* MAG_LIB_API_INTERFACE, the only way the sensor module reaches the library,
 * and its entry functions. Every entry returns 0. */
#include "magcal_state.h"

static int initLib(const LibInitParams* params) {
  VXM_Init(params);
  if (params) VXM_GetLayout(params->deviceId, params->layout);
  return 0;
}

static int enableLib(int enable) {
  (void)enable;
  return 0;
}

/* The entries this library does not implement: they write nothing. */
static int ignoreOffset(float* offset) {
  (void)offset;
  return 0;
}

static int ignoreSample(const libSensorData* sample) {
  (void)sample;
  return 0;
}

static int noResult(sensorData* out) {
  (void)out;
  return 0;
}

/* A sample with a non-finite axis is dropped; pitch and roll stay as they were. */
static int caliApiSetAccData(const libSensorData* sample) {
  if (!sample || !isfinite(sample->x) || !isfinite(sample->y) || !isfinite(sample->z)) return 0;
  mAccelEvent.timestamp = sample->timestamp;
  mAccelEvent.data[0] = sample->x;
  mAccelEvent.data[1] = sample->y;
  mAccelEvent.data[2] = sample->z;
  return 0;
}

/* One magnetometer sample in uT: calibrate, average, update the orientation.
 * A sample that is not finite in counts changes nothing; the caller gets the
 * last result again. */
static int doCaliApi(const libSensorData* in, sensorData* out) {
  if (in) {
    float scaled[3] = {in->x * MAGCAL_COUNTS_PER_UT, in->y * MAGCAL_COUNTS_PER_UT,
                       in->z * MAGCAL_COUNTS_PER_UT};
    if (isfinite(scaled[0]) && isfinite(scaled[1]) && isfinite(scaled[2])) {
      mMagneticEvent.timestamp = mAccelEvent.timestamp;
      for (int i = 0; i < 3; ++i) mMagneticEvent.data[i] = scaled[i];
      process(&mMagneticEvent);
      for (int i = 0; i < 3; ++i) mMagneticEvent.data[i] /= MAGCAL_COUNTS_PER_UT;
      Filter_Acc(&mAccelEvent);
      Filter_Mag(&mMagneticEvent);
      push2mcal(&mAccelEvent, 0);
      push2mcal(&mMagneticEvent, 0);
      get(&mOrientationEvent);
    }
  }
  if (out) {
    for (int i = 0; i < 3; ++i) out->data[i] = mMagneticEvent.data[i];
    out->status = mMagneticEvent.magnetic.status;
  }
  return 0;
}

/* The last orientation in whole degrees (truncated toward zero). */
static int getOrientation(sensorData* out) {
  if (!out) return 0;
  out->timestamp = mAccelEvent.timestamp;
  for (int i = 0; i < 3; ++i) out->data[i] = (float)magcal_sat_i32(mOrientationEvent.data[i]);
  out->status = mOrientationEvent.orientation.status;
  return 0;
}

MAGCAL_EXPORT const MagLibApiInterface MAG_LIB_API_INTERFACE = {
    .unused = NULL,
    .initLib = initLib,
    .enableLib = enableLib,
    .caliApiGetOffset = ignoreOffset,
    .caliApiSetOffset = ignoreOffset,
    .caliApiSetGyroData = ignoreSample,
    .caliApiSetAccData = caliApiSetAccData,
    .caliApiSetMagData = ignoreSample,
    .doCaliApi = doCaliApi,
    .getGravity = noResult,
    .getRotationVector = noResult,
    .getOrientation = getOrientation,
    .getLinearaccel = noResult,
    .getGameRotationVector = noResult,
    .getGeoMagnetic = noResult,
    .getVirtualGyro = noResult,
};
