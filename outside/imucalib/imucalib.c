/* Host stand-in of libimucalib: a gyroscope bias learnt from still periods on
 * top of a per-axis temperature model, and an accelerometer bias whose quality
 * is graded against gravity while the device is still (see imucalib.h). */
#include "imucalib.h"

#include <math.h>
#include <pthread.h>
#include <stdbool.h>
#include <string.h>

#define NS_PER_S 1000000000LL

/* Values beyond this magnitude count as non-finite, so that no correction can
 * leave the float range. */
static const double kMaxMagnitude = 1e30;

static bool usable(double v) { return fabs(v) <= kMaxMagnitude; /* false for NaN */ }

static bool usable3(const float v[3]) {
  return usable(v[0]) && usable(v[1]) && usable(v[2]);
}

/* ---- Still periods, shared by both sensors ---- */

static const double kMeanTauNs = 0.5 * NS_PER_S;
static const int64_t kGapNs = NS_PER_S;

typedef struct {
  double mean[3];   /* slowly moving mean of the samples */
  int64_t stillNs;  /* duration of the current still period */
  bool started;
} StillPeriod;

/* Feeds one sample; true when it continues the current still period, false
 * when it starts a new one (first sample, gap or motion). */
static bool stillUpdate(StillPeriod* p, const double x[3], int32_t dtNs, double band) {
  const int64_t dt = dtNs > 0 ? dtNs : 0;
  bool still = p->started && dt <= kGapNs;
  for (int i = 0; still && i < 3; ++i) {
    still = fabs(x[i] - p->mean[i]) <= band;
  }
  if (!still) {
    memcpy(p->mean, x, sizeof p->mean);
    p->stillNs = 0;
    p->started = true;
    return false;
  }
  const double k = (double)dt / (kMeanTauNs + (double)dt);
  for (int i = 0; i < 3; ++i) {
    p->mean[i] += (x[i] - p->mean[i]) * k;
  }
  p->stillNs += dt;
  return true;
}

/* ---- Gyroscope ---- */

static const double kGyroBand = 0.05;     /* rad/s */
static const double kGyroMaxBias = 0.1;   /* rad/s; a larger still mean is a steady rotation */
/* Still-period length a bias estimate needs for accuracy 1, 2 and 3. */
static const int64_t kGyroGradeNs[3] = {1 * NS_PER_S, 2 * NS_PER_S, 4 * NS_PER_S};

static struct {
  pthread_mutex_t lock;
  float tempSlope[3];
  float tempIntercept[3];
  float bias[3];    /* held estimate */
  int32_t grade;    /* accuracy of the held estimate */
  StillPeriod still;
  double sum[3];    /* temperature-corrected rate summed over the still period */
  int64_t count;
} gGyro = {.lock = PTHREAD_MUTEX_INITIALIZER};

static int32_t gyroGrade(int64_t stillNs) {
  int32_t g = 0;
  while (g < 3 && stillNs >= kGyroGradeNs[g]) {
    ++g;
  }
  return g;
}

/* The mean of the still period becomes the held bias once the period is at
 * least as settled as the one behind the held bias, unless it is too large. */
static void gyroUpdateBias(void) {
  const int32_t g = gyroGrade(gGyro.still.stillNs);
  if (g == 0 || g < gGyro.grade) {
    return;
  }
  double est[3];
  for (int i = 0; i < 3; ++i) {
    est[i] = gGyro.sum[i] / (double)gGyro.count;
    if (fabs(est[i]) > kGyroMaxBias) {
      return;
    }
  }
  for (int i = 0; i < 3; ++i) {
    gGyro.bias[i] = (float)est[i];
  }
  gGyro.grade = g;
}

int Gyro_init_calibration(const float tempSlope[3], const float tempIntercept[3]) {
  if (tempSlope == NULL || tempIntercept == NULL || !usable3(tempSlope) ||
      !usable3(tempIntercept)) {
    return -1;
  }
  pthread_mutex_lock(&gGyro.lock);
  memcpy(gGyro.tempSlope, tempSlope, sizeof gGyro.tempSlope);
  memcpy(gGyro.tempIntercept, tempIntercept, sizeof gGyro.tempIntercept);
  memset(gGyro.bias, 0, sizeof gGyro.bias);
  gGyro.grade = 0;
  memset(&gGyro.still, 0, sizeof gGyro.still);
  memset(gGyro.sum, 0, sizeof gGyro.sum);
  gGyro.count = 0;
  pthread_mutex_unlock(&gGyro.lock);
  return 0;
}

int Gyro_get_calibration_parameter(float bias[3], float tempSlope[3], float tempIntercept[3]) {
  if (bias == NULL || tempSlope == NULL || tempIntercept == NULL) {
    return -1;
  }
  pthread_mutex_lock(&gGyro.lock);
  memcpy(bias, gGyro.bias, sizeof gGyro.bias);
  memcpy(tempSlope, gGyro.tempSlope, sizeof gGyro.tempSlope);
  memcpy(tempIntercept, gGyro.tempIntercept, sizeof gGyro.tempIntercept);
  pthread_mutex_unlock(&gGyro.lock);
  return 0;
}

int Gyro_run_calibration(int32_t dt_ns, const float in[3], float out[3], int32_t* accuracy,
                         float temperature) {
  if (in == NULL || out == NULL || accuracy == NULL) {
    return -1;
  }
  pthread_mutex_lock(&gGyro.lock);
  double rate[3];  /* after the temperature model */
  bool ok = usable3(in) && usable(temperature);
  for (int i = 0; ok && i < 3; ++i) {
    rate[i] = (double)in[i] -
              ((double)gGyro.tempSlope[i] * temperature + (double)gGyro.tempIntercept[i]);
    ok = usable(rate[i]);
  }
  if (!ok) {
    pthread_mutex_unlock(&gGyro.lock);
    memmove(out, in, 3 * sizeof(float));
    *accuracy = 0;
    return 0;
  }
  if (!stillUpdate(&gGyro.still, rate, dt_ns, kGyroBand)) {
    memset(gGyro.sum, 0, sizeof gGyro.sum);
    gGyro.count = 0;
  }
  for (int i = 0; i < 3; ++i) {
    gGyro.sum[i] += rate[i];
  }
  ++gGyro.count;
  gyroUpdateBias();
  for (int i = 0; i < 3; ++i) {
    out[i] = (float)(rate[i] - (double)gGyro.bias[i]);
  }
  *accuracy = gGyro.grade;
  pthread_mutex_unlock(&gGyro.lock);
  return 0;
}

/* ---- Accelerometer ---- */

static const double kAccBand = 0.3;  /* m/s^2 */
static const int64_t kAccSettleNs = NS_PER_S / 2;
static const double kStandardGravity = 9.80665;
/* Largest distance of the corrected magnitude from gravity for accuracy 1, 2 and 3. */
static const double kAccGradeError[3] = {1.0, 0.5, 0.2};

static struct {
  pthread_mutex_t lock;
  float bias[3];
  int32_t grade;
  StillPeriod still;
} gAcc = {.lock = PTHREAD_MUTEX_INITIALIZER};

static int32_t accGrade(const double mean[3], const float bias[3]) {
  double sq = 0;
  for (int i = 0; i < 3; ++i) {
    const double c = mean[i] - (double)bias[i];
    sq += c * c;
  }
  const double error = fabs(sqrt(sq) - kStandardGravity);
  int32_t g = 0;
  while (g < 3 && error <= kAccGradeError[g]) {
    ++g;
  }
  return g;
}

int Acc_init_calibration(const float bias[3]) {
  if (bias == NULL || !usable3(bias)) {
    return -1;
  }
  pthread_mutex_lock(&gAcc.lock);
  memcpy(gAcc.bias, bias, sizeof gAcc.bias);
  gAcc.grade = 0;
  memset(&gAcc.still, 0, sizeof gAcc.still);
  pthread_mutex_unlock(&gAcc.lock);
  return 0;
}

int Acc_get_calibration_parameter(float bias[3]) {
  if (bias == NULL) {
    return -1;
  }
  pthread_mutex_lock(&gAcc.lock);
  memcpy(bias, gAcc.bias, sizeof gAcc.bias);
  pthread_mutex_unlock(&gAcc.lock);
  return 0;
}

int Acc_run_calibration(int32_t dt_ns, const float in[3], float out[3], int32_t* accuracy) {
  if (in == NULL || out == NULL || accuracy == NULL) {
    return -1;
  }
  if (!usable3(in)) {
    memmove(out, in, 3 * sizeof(float));
    *accuracy = 0;
    return 0;
  }
  const double a[3] = {in[0], in[1], in[2]};
  pthread_mutex_lock(&gAcc.lock);
  if (stillUpdate(&gAcc.still, a, dt_ns, kAccBand) && gAcc.still.stillNs >= kAccSettleNs) {
    gAcc.grade = accGrade(gAcc.still.mean, gAcc.bias);
  }
  for (int i = 0; i < 3; ++i) {
    out[i] = (float)(a[i] - (double)gAcc.bias[i]);
  }
  *accuracy = gAcc.grade;
  pthread_mutex_unlock(&gAcc.lock);
  return 0;
}
