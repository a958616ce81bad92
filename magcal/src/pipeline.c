/* The per-sample pipeline around the calibration: event set-up, unit scaling,
 * the moving averages and the hand-over of the orientation. */
#include <string.h>
#include <sys/time.h>

#include "magcal_state.h"

static void init_event(sensors_event_t* event, int32_t sensor, int32_t type) {
  event->version = (int32_t)sizeof(sensors_event_t);
  event->sensor = sensor;
  event->type = type;
}

MAGCAL_EXPORT int VXM_Init(const LibInitParams* params) {
  (void)params;
  init_event(&mAccelEvent, 0, SENSOR_TYPE_ACCELEROMETER);
  init_event(&mMagneticEvent, 1, SENSOR_TYPE_MAGNETIC_FIELD);
  init_event(&mOrientationEvent, 2, SENSOR_TYPE_ORIENTATION);
  mcal(0);
  return 0;
}

/* Stored only; this library does not remap axes. */
MAGCAL_EXPORT int VXM_GetLayout(int deviceId, int layout) {
  g_devID = deviceId;
  g_layout = layout;
  return 0;
}

MAGCAL_EXPORT int convert_magnetic(const sensors_event_t* src, sensors_event_t* dst) {
  for (int i = 0; i < 3; ++i) dst->data[i] = src->data[i] * MAGCAL_COUNTS_PER_UT;
  return 0;
}

/* For each axis: drops the oldest value of its history, appends the event's
 * value and replaces it by the mean. Sums are in double, so no run of large
 * samples overflows them; the three axes are summed in one pass, each in its
 * own order, which keeps the additions independent of each other. */
static void moving_average(float* const history[3], double* const sum[3], int length,
                           float* values) {
  double s[3] = {0, 0, 0};
  for (int a = 0; a < 3; ++a) {
    memmove(history[a], history[a] + 1, (size_t)(length - 1) * sizeof(float));
    history[a][length - 1] = values[a];
  }
  for (int i = 0; i < length; ++i) {
    s[0] += history[0][i];
    s[1] += history[1][i];
    s[2] += history[2][i];
  }
  for (int a = 0; a < 3; ++a) {
    *sum[a] = s[a];
    values[a] = (float)(s[a] / length);
  }
}

MAGCAL_EXPORT void Filter_Acc(sensors_event_t* event) {
  float* const history[3] = {fAccX, fAccY, fAccZ};
  double* const sum[3] = {&AccsumX, &AccsumY, &AccsumZ};
  moving_average(history, sum, MAGCAL_ACC_WINDOW, event->data);
}

MAGCAL_EXPORT void Filter_Mag(sensors_event_t* event) {
  float* const history[3] = {fMagX, fMagY, fMagZ};
  double* const sum[3] = {&MagsumX, &MagsumY, &MagsumZ};
  moving_average(history, sum, MAGCAL_MAG_WINDOW, event->data);
}

MAGCAL_EXPORT int get(sensors_event_t* event) {
  memcpy(event, &mPendingEvent, sizeof *event);
  return 1;
}

MAGCAL_EXPORT void get_Picth_Roll(float* pitch, float* roll) {
  *pitch = ipitch;
  *roll = iroll;
}

MAGCAL_EXPORT int64_t get_time_in_nanosec(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return (int64_t)tv.tv_sec * 1000000000 + (int64_t)tv.tv_usec * 1000;
}
