/* Tilt-compensated orientation: pitch and roll from the averaged accelerometer,
 * the heading from the averaged field, smoothed over the last eight headings and
 * pulled toward multiples of 45 degrees. */
#include <string.h>

#include "magcal_state.h"

static const float kPiF = 3.1415927f;

/* Pitch and roll in degrees. A zero or non-finite vector has no direction:
 * the previous angles stay, so no NaN reaches the heading. */
static void update_pitch_roll(const sensors_event_t* event) {
  double x = event->data[0], y = event->data[1], z = event->data[2];
  double n = sqrt(x * x + y * y + z * z);
  if (!(n > 0) || !isfinite(n)) return;
  /* Rounding may put a ratio a hair outside [-1, 1], where asin has no value. */
  float sinPitch = fmaxf(-1.0f, fminf(1.0f, (float)(-y / n)));
  float sinRoll = fmaxf(-1.0f, fminf(1.0f, (float)(-x / n)));
  float pitch = asinf(sinPitch) * 180.0f / kPiF;
  float roll = asinf(sinRoll) * 180.0f / kPiF;
  if (!isfinite(pitch) || !isfinite(roll)) return;
  ipitch = pitch;
  iroll = roll;
}

/* Heading of the field in degrees, 0..360, compensated for pitch and roll. */
static double tilt_compensated_heading(const sensors_event_t* event) {
  float p = ipitch * kPiF / 180.0f;
  float r = iroll * kPiF / 180.0f;
  double x = event->data[0], y = event->data[1], z = event->data[2];
  double sp = sin(p), cp = cos(p), sr = sin(r), cr = cos(r);
  double h = atan2(-x * cr - z * sr, y * cp - x * sp * sr + z * sp * cr);
  double degrees = h * 180.0 / (double)kPiF;
  return degrees < 0 ? degrees + 360.0 : degrees;
}

/* Mean of the heading history. Near north the values are unwrapped against
 * the oldest one, so 359 and 1 average to 0, not 180. */
static double heading_mean(double newest) {
  double oldest = filter_ori[0];
  bool nearNorth = newest >= 330.0 || newest <= 30.0;
  filter_ori_sum = 0;
  for (int i = 0; i < MAGCAL_HEADING_WINDOW; ++i) {
    double v = filter_ori[i];
    if (nearNorth && i > 0) {
      if (oldest - v > 330.0) v += 360.0;
      else if (oldest - v <= -330.0) v -= 360.0;
    }
    filter_ori_temp[i] = v;
    filter_ori_sum += v;
  }
  double mean = filter_ori_sum * 0.125;
  if (mean >= 360.0) mean -= 360.0;
  if (mean < 0.0) mean += 360.0;
  return mean;
}

/* Within 10 degrees of a multiple of 45 the heading is pulled halfway toward
 * it; the next 10 degrees on each side are stretched to keep it continuous. */
static double snap_heading(double mean) {
  double c = 45.0 * magcal_sat_i32(mean / 45.0 + 0.5);
  if (mean >= c - 10.0 && mean <= c + 10.0) return 0.5 * mean + 0.5 * c;
  if (mean >= c - 20.0 && mean < c - 10.0) return (c - 5.0) - 1.5 * ((c - 10.0) - mean);
  if (mean > c + 10.0 && mean < c + 20.0) return (mean - (c + 10.0)) * 1.5 + (c + 5.0);
  return mean;
}

static void update_heading(const sensors_event_t* event) {
  double newest = tilt_compensated_heading(event);
  if (!isfinite(newest)) return;
  memmove(filter_ori, filter_ori + 1, (MAGCAL_HEADING_WINDOW - 1) * sizeof filter_ori[0]);
  filter_ori[MAGCAL_HEADING_WINDOW - 1] = newest;
  iheading = (float)snap_heading(heading_mean(newest));
  mPendingEvent.orientation.status = event->magnetic.status;
}

MAGCAL_EXPORT int push2mcal(sensors_event_t* event, int unused) {
  (void)unused;
  if (event->type == SENSOR_TYPE_ACCELEROMETER) update_pitch_roll(event);
  else if (event->type == SENSOR_TYPE_MAGNETIC_FIELD) update_heading(event);
  else return 0;
  mPendingEvent.timestamp = event->timestamp;
  mPendingEvent.data[0] = iheading;
  mPendingEvent.data[1] = ipitch;
  mPendingEvent.data[2] = iroll;
  return 1;
}
