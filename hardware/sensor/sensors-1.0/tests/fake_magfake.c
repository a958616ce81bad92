/* A magnetometer library for the front-end tests: records what the module
 * hands it in exported variables, answers with values the tests recognise and
 * leaves some entries of its table empty. */
#include <string.h>

#include <magcal/mag_lib_api.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT LibInitParams fake_init_params;
EXPORT int fake_init_calls;
EXPORT int fake_enable = -1;
EXPORT float fake_offset_set[3];
EXPORT libSensorData fake_last_acc;

static int initLib(const LibInitParams* p) {
  fake_init_params = *p;
  ++fake_init_calls;
  return 0;
}
static int enableLib(int en) {
  fake_enable = en;
  return 7;
}
static int getOffset(float* o) {
  o[0] = 1.5f;
  o[1] = -2.5f;
  o[2] = 3.5f;
  return 0;
}
static int setOffset(float* o) {
  memcpy(fake_offset_set, o, sizeof fake_offset_set);
  return 0;
}
static int setAccData(const libSensorData* s) {
  fake_last_acc = *s;
  return 0;
}
/* Doubles the field, stamps one nanosecond later and raises the status by one. */
static int doCaliApi(const libSensorData* in, sensorData* out) {
  out->timestamp = in->timestamp + 1;
  out->data[0] = in->x * 2;
  out->data[1] = in->y * 2;
  out->data[2] = in->z * 2;
  out->data[5] = 9;
  out->status = (int8_t)(in->status + 1);
  return 0;
}
/* Fills all six values, so the tests see which ones the module copies back. */
static int fillAll(sensorData* out) {
  out->timestamp = 11;
  for (int i = 0; i < 6; ++i) out->data[i] = (float)(i + 1);
  out->status = 3;
  return 5;
}

EXPORT const MagLibApiInterface MAG_LIB_API_INTERFACE = {
    .initLib = initLib,
    .enableLib = enableLib,
    .caliApiGetOffset = getOffset,
    .caliApiSetOffset = setOffset,
    .caliApiSetAccData = setAccData,
    .doCaliApi = doCaliApi,
    .getOrientation = fillAll,
    .getRotationVector = fillAll,
};
