/* Hard-iron calibration of each sample: offset removal, point collection while
 * the device turns, refits with their acceptance rules, the averaged offset
 * and the accuracy grade. All values are counts of 1/31.25 uT. */
#include <string.h>

#include "magcal_state.h"

/* 1.5 degrees of pitch or roll since the last collected orientation, 10 degrees of level, 157
   counts (about 5 uT) of agreement between fits, and 100 unstable grades before a restart. */
#define MOVE_DEGREES 1.5f
#define LEVEL_DEGREES 10.0f
#define CONSISTENT_COUNTS 157
#define UNSTABLE_SAMPLES 100

/* Only matrix entries 0, 1, 2, 4, 5 and 8 are read; entries 3, 6 and 7 are ignored. */
static void set_calibration(const CalibrationRecord* record) {
  Kxx = record->matrix[0];
  alpha = record->matrix[1];
  beta = record->matrix[2];
  Kyy = record->matrix[4];
  gama = record->matrix[5];
  Kzz = record->matrix[8];
  fieldRadius = (int16_t)record->radius; /* an accepted radius is 938..2656 */
}

/* A plausible saved record restores offsets, matrix and radius and reports grade 3 at once; it
   also seeds lastHard and lastR, so the next fit is measured against it. Otherwise the offsets are
   zero, the matrix is 1000 times identity and the first-fit mode is entered, so the grade stays 0
   until a fit is accepted. */
MAGCAL_EXPORT int mcal(int isYY) {
  IsYY = isYY;
  int64_t now = magcal_clock_ms();
  if (getCalibrationFromFile(&seedCal)) {
    ofsX = seedCal.center[0];
    ofsY = seedCal.center[1];
    ofsZ = seedCal.center[2];
    set_calibration(&seedCal);
    ical_InitEX(now, MAGCAL_NOMINAL_RADIUS, &seedCal);
    lastStatus = 3;
    memcpy(lastHard, seedCal.center, sizeof lastHard);
    lastR = seedCal.radius;
    return 0;
  }
  /* No file, or one this library did not write: start fresh. */
  lastStatus = 0;
  ofsX = ofsY = ofsZ = 0;
  Kxx = Kyy = Kzz = 1000;
  alpha = beta = gama = 0;
  fieldRadius = MAGCAL_NOMINAL_RADIUS;
  ical_Init(now, MAGCAL_NOMINAL_RADIUS);
  IsFirstCalAfterReboot = 1;
  return 0;
}

/* A moving average over up to four offsets, with the newest at index 0. Example after
   clear_offset: ofsX 100 gives 100; a next ofsX of 200 gives (200 + 100) / 2 = 150, and the
   division truncates toward zero. */
MAGCAL_EXPORT void update_offset(void) {
  int32_t* offsets[3] = {&ofsX, &ofsY, &ofsZ};
  if (offset_avgN < MAGCAL_OFFSET_AVG) ++offset_avgN;
  for (int a = 0; a < 3; ++a) {
    memmove(&offset_buff[a][1], &offset_buff[a][0], (MAGCAL_OFFSET_AVG - 1) * sizeof(int32_t));
    offset_buff[a][0] = *offsets[a];
    int64_t sum = 0;
    for (int i = 0; i < offset_avgN; ++i) sum += offset_buff[a][i];
    *offsets[a] = (int32_t)(sum / offset_avgN);
  }
}

/* Stale buffer entries stay, but only the first offset_avgN are summed, so they drop out. */
MAGCAL_EXPORT void clear_offset(void) { offset_avgN = 0; }

/* Whether the device turned enough since the last collected orientation. */
static bool orientation_moved(float pitch, float roll) {
  /* The comparison is against the last collected orientation, not the previous sample, so a slow
     turn still counts once it adds up to 1.5 degrees. */
  if (fabsf(pitch - pitch_old) >= MOVE_DEGREES || fabsf(roll - roll_old) >= MOVE_DEGREES) {
    pitch_old = pitch;
    roll_old = roll;
    IsDiffPR = 1;
    return true;
  }
  IsDiffPR = 0;
  return false;
}

/* A device lying level for 50 samples collects no points. */
static void update_level(float pitch, float roll) {
  if (fabsf(pitch) < LEVEL_DEGREES && fabsf(roll) < LEVEL_DEGREES) {
    int32_t previous = levelCount++;
    /* previous >= 49 sets the flag on the 50th level sample; from 60000 the count is pulled back
       to 50, which keeps the flag set while the device stays level. */
    if (previous >= 49) levelFlag = true;
    if (previous >= 60000) levelCount = 50;
  } else {
    levelFlag = false;
  }
}

/* lastCalibCount 0 lets attempt_fit accept a count of 32 again. */
static void restart_collection(int64_t now) {
  ical_Init(now, MAGCAL_NOMINAL_RADIUS);
  lastCalibCount = 0;
  IsFirstCalAfterReboot = 1;
  diffSameCount = 0;
}

/* The fitted centre enters the offset average, so the applied offset blends it with earlier ones,
   while matrix and radius are taken as fitted. */
static void apply_fit(const CalibrationRecord* fit) {
  ofsX = fit->center[0];
  ofsY = fit->center[1];
  ofsZ = fit->center[2];
  update_offset();
  set_calibration(fit);
}

/* vd, vd_xy and rd against the previous fit; that fit becomes `fit`. */
static void measure_change(const CalibrationRecord* fit) {
  /* An all-zero lastHard counts as no previous centre, so only rd can mark the fit as changed. */
  if (lastHard[0] == 0 && lastHard[1] == 0 && lastHard[2] == 0) {
    vd = vd_xy = 0;
  } else {
    double dx = (double)fit->center[0] - lastHard[0];
    double dy = (double)fit->center[1] - lastHard[1];
    double dz = (double)fit->center[2] - lastHard[2];
    /* Example: previous centre (100,0,0), new (200,0,120): vd = sqrt(100² + 120²) = 156, vd_xy =
       100, both under 157. */
    vd = magcal_sat_i32(sqrt(dx * dx + dy * dy + dz * dz));
    vd_xy = magcal_sat_i32(sqrt(dx * dx + dy * dy));
  }
  rd = magcal_sat_i32(fabs((double)fit->radius - lastR));
  /* Each fit is compared with its immediate predecessor, whether or not that one was applied. */
  memcpy(lastHard, fit->center, sizeof lastHard);
  lastR = fit->radius;
}

static bool radius_plausible(int32_t radius) {
  return radius >= MAGCAL_MIN_RADIUS && radius <= MAGCAL_MAX_RADIUS;
}

static void accept_first_fit(const CalibrationRecord* fit) {
  ical_insertCalibration(fit);
  apply_fit(fit);
  for (int i = 0; i < 3; ++i) ical_clearFarPoint(fit->radius, ofsX, ofsY, ofsZ);
  ical_clearFarPoint2(fit->radius, ofsX, ofsY, ofsZ);
  measure_change(fit);
  /* 1 means a single agreeing later fit reaches 2 and is saved. */
  diffSameCount = 1;
  IsFirstCalAfterReboot = 0;
}

/* A later fit is applied and saved once it agrees with the one before it. */
static void check_next_fit(const CalibrationRecord* fit, int64_t now) {
  /* Far points are cleared against the offsets still applied, before this fit is applied. */
  for (int i = 0; i < 2; ++i) ical_clearFarPoint(fit->radius, ofsX, ofsY, ofsZ);
  measure_change(fit);
  bool same = vd < CONSISTENT_COUNTS && vd_xy < CONSISTENT_COUNTS && rd < CONSISTENT_COUNTS;
  /* The count has already changed even when the radius check below restarts. */
  diffSameCount = same ? diffSameCount + 1 : 0;
  if (!radius_plausible(fit->radius)) {
    restart_collection(now);
    return;
  }
  /* A disagreeing fit resets the count to 0 and restarts; the first-fit mode then returns. */
  if (diffSameCount < 2) {
    restart_collection(now);
  } else {
    apply_fit(fit);
    ical_clearFarPoint(fit->radius, ofsX, ofsY, ofsZ);
    ical_insertCalibration(fit);
    storeCalibrationToFile(fit);
  }
  /* The restarting paths zero lastCalibCount, so only an applied fit made from 48 or more points
     shifts data. */
  if (lastCalibCount > 47) ical_shiftData(24);
}

/* A refit whenever 16 more points are in and the set spans enough. */
static void attempt_fit(int64_t now) {
  int n = ical_readyCheck();
  /* Fits are tried at 32, 48, 64 and so on points, once per count. */
  if (n < 32 || n % 16 != 0 || n == lastCalibCount) return;
  /* The range check gates only the counts 32 and 48; from 64 points a fit is tried anyway. */
  if (!ical_dataRangeCheck() && n < 49) return;
  int r = ical_computeCalibration(&newCal);
  lastCalibCount = n;
  if (r != 1) {
    restart_collection(now);
    return;
  }
  /* A first fit that fails any check goes through check_next_fit instead. */
  if (ical_offsetCheck(newCal.center[0], newCal.center[1], newCal.center[2]) &&
      radius_plausible(newCal.radius) && IsFirstCalAfterReboot == 1) {
    accept_first_fit(&newCal);
  } else {
    check_next_fit(&newCal, now);
  }
}

/* 3 within 620 counts of the field radius, 2 within 1240, 1 within 1500. A run
 * of unstable grades restarts collection. */
static int grade_accuracy(double magnitude, int64_t now) {
  /* Until a first fit is accepted, the previous grade is repeated. */
  if (IsFirstCalAfterReboot == 1) return lastStatus;
  /* Example: magnitude 2000.7 against radius 1562 gives d = 438 and grade 3; a magnitude of 400
     gives d = 1162 and grade 2. */
  double d = fabs(floor(magnitude) - fieldRadius);
  int accuracy = d < 620 ? 3 : d < 1240 ? 2 : d < 1500 ? 1 : 0;
  if (accuracy == lastStatus && accuracy != 0) return accuracy;
  /* A stable sample does not reset this count; past 59999 it jumps to 100, which forces the
     restart below. */
  nDiffAccuracy_3D = nDiffAccuracy_3D > 59999 ? UNSTABLE_SAMPLES : nDiffAccuracy_3D + 1;
  if (nDiffAccuracy_3D >= UNSTABLE_SAMPLES) {
    nDiffAccuracy_3D = 0;
    ical_Init(now, MAGCAL_NOMINAL_RADIUS);
    /* At grade 2 or 3 the points are dropped but the current fit is kept. */
    if (accuracy <= 1) {
      IsFirstCalAfterReboot = 1;
      diffSameCount = 0;
      lastCalibCount = 0;
    }
  }
  return accuracy;
}

/* The order matters: orientation gating, offset correction, collection of the raw sample, a
   possible refit, then grading; event->data is replaced by the corrected counts. */
MAGCAL_EXPORT int process(sensors_event_t* event) {
  int64_t now = magcal_clock_ms();
  float pitch, roll;
  get_Picth_Roll(&pitch, &roll);
  bool moved = orientation_moved(pitch, roll);
  update_level(pitch, roll);

  int32_t x = magcal_sat_i32(event->data[0]);
  int32_t y = magcal_sat_i32(event->data[1]);
  int32_t z = magcal_sat_i32(event->data[2]);
  /* z gets ical_K times y (when IsYY) or x added before its offset is removed; collection uses the
     raw z. */
  int32_t zk = magcal_sat_i32(floor(ical_K * (double)(IsYY ? y : x) + z));
  /* int64, so removing an offset from a saturated int32 cannot overflow. */
  int64_t corrected[3] = {(int64_t)x - ofsX, (int64_t)y - ofsY, (int64_t)zk - ofsZ};
  for (int a = 0; a < 3; ++a) event->data[a] = (float)corrected[a];

  /* pitch_old has moved even when the device is level, so a level turn is not collected later. */
  if (moved && !levelFlag) ical_collectDataPoint(x, y, z, now);
  attempt_fit(now);

  /* The magnitude uses the offsets from before attempt_fit, since corrected was computed first. */
  double magnitude = sqrt((double)corrected[0] * corrected[0] +
                          (double)corrected[1] * corrected[1] +
                          (double)corrected[2] * corrected[2]);
  lastStatus = grade_accuracy(magnitude, now);
  event->magnetic.status = (int8_t)lastStatus;
  return 1;
}
