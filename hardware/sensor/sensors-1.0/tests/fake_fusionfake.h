/* What the fusion tests' magnetometer library answers. */
#ifndef FAKE_FUSIONFAKE_H
#define FAKE_FUSIONFAKE_H

#include <string.h>

#include <magcal/mag_lib_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Numbering starts at 1, so every getter gets a nonzero key. */
enum {
  FUSIONFAKE_GRAVITY = 1,
  FUSIONFAKE_ROTATION_VECTOR,
  FUSIONFAKE_ORIENTATION,
  FUSIONFAKE_LINEAR_ACCEL,
  FUSIONFAKE_GAME_ROTATION_VECTOR,
  FUSIONFAKE_GEOMAGNETIC,
  FUSIONFAKE_VIRTUAL_GYRO,
};

#define FUSIONFAKE_MAG_BIAS_X 1.5f
#define FUSIONFAKE_MAG_BIAS_Y (-2.5f)
#define FUSIONFAKE_MAG_BIAS_Z 3.75f

/* The record a getter fills. */
static inline void fusionfake_expected(int getter, sensorData* out) {
  /* Zeroing first leaves every field not set below at zero. */
  memset(out, 0, sizeof *out);
  /* For orientation (3): timestamp 4000000, data 30.25 up to 35.25 in steps of 1, status 3. */
  out->timestamp = 1000000 * (getter + 1);
  for (int i = 0; i < 6; ++i) out->data[i] = (float)getter * 10.0f + (float)i + 0.25f;
  /* Status wraps modulo 4, so virtual gyro (7) also gets 3. */
  out->status = (int8_t)(getter % 4);
}

#ifdef __cplusplus
}
#endif

#endif
