/* The calibration point set: which samples are collected, the checks on the
 * set before and after a fit, and the pruning after a fit. Points are int16
 * counts, oldest first. */
#include <string.h>

#include "magcal_state.h"

/* Distance in counts from any collected point beyond which the field is taken to have moved under
   the set. The collection then restarts, as ical_qualify shows. */
#define FAR_POINT_LIMIT 6000

/* Distances are taken in double, so int16 points and int-sized samples are never squared in
   integer arithmetic. */
static double point_distance(const int16_t* p, double x, double y, double z) {
  double dx = p[0] - x, dy = p[1] - y, dz = p[2] - z;
  return sqrt(dx * dx + dy * dy + dz * dz);
}

/* Closes the gap by moving every later point down one slot, so the set stays oldest first. The
   index must lie in 0..calPointCount-1. */
static void remove_point(int index) {
  memmove(calPoints[index], calPoints[index + 1],
          (size_t)(calPointCount - index - 1) * sizeof calPoints[0]);
  --calPointCount;
}

/* Besides emptying the points and the history ring, sets lastCollectTime to timeMs. A sample less
   than 15 ms later is therefore refused. It also zeroes offset_avgN and lastStatus, so a restart
   drops the averaged offset and the accuracy grade too. */
MAGCAL_EXPORT void ical_Init(int64_t timeMs, int radius) {
  (void)radius;
  memset(calPoints, 0, sizeof calPoints);
  calPointCount = 0;
  memset(calHistory, 0, sizeof calHistory);
  calHistoryCount = calHistoryNext = 0;
  lastCollectTime = timeMs;
  minDistance = 347;
  offset_avgN = 0;
  lastStatus = 0;
}

/* A null record leaves the history empty after the reset. */
MAGCAL_EXPORT void ical_InitEX(int64_t timeMs, int radius, const CalibrationRecord* record) {
  ical_Init(timeMs, radius);
  ical_insertCalibration(record);
}

MAGCAL_EXPORT void ical_insertCalibration(const CalibrationRecord* record) {
  if (!record) return;
  /* calHistory is a ring: once it is full, each insert overwrites the oldest record, and the count
     stops at MAGCAL_HISTORY. */
  calHistory[calHistoryNext] = *record;
  calHistoryNext = (calHistoryNext + 1) % MAGCAL_HISTORY;
  if (calHistoryCount < MAGCAL_HISTORY) ++calHistoryCount;
}

MAGCAL_EXPORT bool ical_qualify(int64_t timeMs, int x, int y, int z) {
  int64_t dt = timeMs - lastCollectTime;
  /* A sample within 14 ms either side of the last accepted time is refused without moving that
     time. For example, with the last time at 100, a sample at 110 gives dt 10 and is refused. */
  if (dt > -15 && dt < 15) return false;
  /* From here on the time is recorded even if the distance checks refuse the point. */
  lastCollectTime = timeMs;
  if (calPointCount == 0) return true;
  /* Distances are compared as whole counts. */
  int32_t newest = (int32_t)point_distance(calPoints[calPointCount - 1], x, y, z);
  /* Example with minDistance 347: a sample 300 from the newest point truncates to 300 and is
     refused. */
  if (newest < minDistance) return false;
  /* Points are scanned newest to oldest, and the first failing check decides the result. Example:
     with points (0,0,0) and (500,0,0), the sample (112,99,0) is 400 from the newest but 149 from
     (0,0,0). Since 149 < 173 it is refused. */
  for (int i = calPointCount - 1; i >= 0; --i) {
    int32_t d = (int32_t)point_distance(calPoints[i], x, y, z);
    if (d < minDistance / 2) return false;
    if (d > FAR_POINT_LIMIT) {
      /* The field changed under the set (a magnet, another place): start over. */
      ical_Init(timeMs, MAGCAL_NOMINAL_RADIUS);
      return false;
    }
  }
  return true;
}

/* Points that do not fit the int16 set are never collected. */
MAGCAL_EXPORT void ical_collectDataPoint(int x, int y, int z, int64_t timeMs) {
  /* The range test runs before ical_qualify, so an out-of-range sample does not move
     lastCollectTime. A valid sample 10 ms after it can still qualify against the earlier time. */
  if (!magcal_fits_i16(x) || !magcal_fits_i16(y) || !magcal_fits_i16(z)) return;
  if (!ical_qualify(timeMs, x, y, z)) return;
  /* A full set is dropped whole, and this point becomes the only one. */
  if (calPointCount >= MAGCAL_MAX_POINTS) calPointCount = 0;
  calPoints[calPointCount][0] = (int16_t)x;
  calPoints[calPointCount][1] = (int16_t)y;
  calPoints[calPointCount][2] = (int16_t)z;
  ++calPointCount;
}

MAGCAL_EXPORT int ical_readyCheck(void) { return calPointCount; }

/* With no points, lo stays INT32_MAX and hi stays INT32_MIN, so callers check calPointCount first. */
static void span(int axis, int32_t* lo, int32_t* hi) {
  *lo = INT32_MAX;
  *hi = INT32_MIN;
  for (int i = 0; i < calPointCount; ++i) {
    if (calPoints[i][axis] < *lo) *lo = calPoints[i][axis];
    if (calPoints[i][axis] > *hi) *hi = calPoints[i][axis];
  }
}

MAGCAL_EXPORT bool ical_dataRangeCheck(void) {
  /* Needs at least 32 points and a spread of at least 1563 counts on x and y. z is not checked.
     Example: a y range of -500..500 spans 1000 and fails. */
  if (calPointCount <= 31) return false;
  for (int axis = 0; axis < 2; ++axis) {
    int32_t lo, hi;
    span(axis, &lo, &hi);
    if (hi - lo < 1563) return false;
  }
  return true;
}

MAGCAL_EXPORT bool ical_offsetCheck(int cx, int cy, int cz) {
  if (calPointCount == 0) return false;
  const int c[3] = {cx, cy, cz};
  for (int axis = 0; axis < 3; ++axis) {
    int32_t lo, hi;
    span(axis, &lo, &hi);
    /* The centre must lie strictly inside the points' range on every axis. A centre equal to the
       lowest or highest value fails. */
    if (!(c[axis] > lo && c[axis] < hi)) return false;
  }
  return true;
}

/* Index of the point nearest to (sign < 0) or farthest from (sign > 0) the centre. */
static int extreme_point(int sign, int cx, int cy, int cz) {
  int best = 0;
  double bestDistance = point_distance(calPoints[0], cx, cy, cz);
  for (int i = 1; i < calPointCount; ++i) {
    double d = point_distance(calPoints[i], cx, cy, cz);
    /* The comparison is strict, so on a tie the earliest index wins. Needs at least one point. */
    if (sign < 0 ? d < bestDistance : d > bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

MAGCAL_EXPORT void ical_clearFarPoint(int radius, int cx, int cy, int cz) {
  (void)radius;
  if (calPointCount < 32) return;
  /* The nearest point is removed first. The farthest is then searched again, because indexes
     shifted after the removal. 32 points become 30. */
  remove_point(extreme_point(-1, cx, cy, cz));
  remove_point(extreme_point(+1, cx, cy, cz));
}

MAGCAL_EXPORT void ical_clearFarPoint2(int radius, int cx, int cy, int cz) {
  if (calPointCount <= 27) return;
  /* Example: radius 1562 gives a limit of 1874.4 counts. Points beyond it are dropped, and the
     survivors are compacted in place in their old order. */
  double limit = 1.2 * radius;
  int kept = 0;
  for (int i = 0; i < calPointCount; ++i) {
    if (point_distance(calPoints[i], cx, cy, cz) > limit) continue;
    if (kept != i) memcpy(calPoints[kept], calPoints[i], sizeof calPoints[0]);
    ++kept;
  }
  calPointCount = kept;
}

MAGCAL_EXPORT void ical_shiftData(int k) {
  /* Drops the oldest k points only when k is 1..48 and at least one point remains. */
  if (k <= 0 || k > 48 || k >= calPointCount) return;
  memmove(calPoints[0], calPoints[k], (size_t)(calPointCount - k) * sizeof calPoints[0]);
  calPointCount -= k;
}
