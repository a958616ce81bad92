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

/* Drops the oldest value of `history`, appends `value` and returns the mean.
 * The sum is taken in double, so no run of large samples overflows it. */
static float moving_average(float* history, int length, float value, double* sum) {
  memmove(history, history + 1, (size_t)(length - 1) * sizeof *history);
  history[length - 1] = value;
  double s = 0;
  for (int i = 0; i < length; ++i) s += history[i];
  *sum = s;
  return (float)(s / length);
}

MAGCAL_EXPORT void Filter_Acc(sensors_event_t* event) {
  event->data[0] = moving_average(fAccX, MAGCAL_ACC_WINDOW, event->data[0], &AccsumX);
  event->data[1] = moving_average(fAccY, MAGCAL_ACC_WINDOW, event->data[1], &AccsumY);
  event->data[2] = moving_average(fAccZ, MAGCAL_ACC_WINDOW, event->data[2], &AccsumZ);
}

MAGCAL_EXPORT void Filter_Mag(sensors_event_t* event) {
  event->data[0] = moving_average(fMagX, MAGCAL_MAG_WINDOW, event->data[0], &MagsumX);
  event->data[1] = moving_average(fMagY, MAGCAL_MAG_WINDOW, event->data[1], &MagsumY);
  event->data[2] = moving_average(fMagZ, MAGCAL_MAG_WINDOW, event->data[2], &MagsumZ);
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
