/* Least-squares sphere fit of the calibration points.
 *
 * With the points moved to their integer mean, A*r^2 + B*x + C*y + D*z = 1 is
 * solved through its 4 x 4 normal equations (Gauss-Jordan inversion without
 * pivot exchange); the centre is (-B, -C, -D) / 2A and the radius
 * sqrt(1/A + |centre|^2). Sums are in double: no integer overflow for any
 * int16 point set. A set without a finite sphere (all points equal, on one
 * plane, on one line) fails instead of producing a division by zero or NaN. */
#include <string.h>

#include "magcal_state.h"

/* A pivot this small against its column's own sum of squares means the
 * column depends on the earlier ones: the normal matrix is singular. */
#define PIVOT_EPSILON 1e-9

static bool invert4(double m[4][4], double inv[4][4]) {
  double diagonal[4];
  for (int i = 0; i < 4; ++i) {
    diagonal[i] = m[i][i];
    for (int j = 0; j < 4; ++j) inv[i][j] = i == j ? 1.0 : 0.0;
  }
  for (int k = 0; k < 4; ++k) {
    double pivot = m[k][k];
    if (!(fabs(pivot) > PIVOT_EPSILON * diagonal[k])) return false;
    for (int j = 0; j < 4; ++j) {
      m[k][j] /= pivot;
      inv[k][j] /= pivot;
    }
    for (int i = 0; i < 4; ++i) {
      if (i == k) continue;
      double f = m[i][k];
      for (int j = 0; j < 4; ++j) {
        m[i][j] -= f * m[k][j];
        inv[i][j] -= f * inv[k][j];
      }
    }
  }
  return true;
}

static bool fits_i32(double v) { return isfinite(v) && v > -2147483649.0 && v < 2147483648.0; }

MAGCAL_EXPORT int em_center(const int16_t* points, int32_t* out, int count) {
  if (!points || !out || count < 4 || count > MAGCAL_FIT_ROWS) return 0;

  int64_t total[3] = {0, 0, 0};
  for (int i = 0; i < count; ++i)
    for (int a = 0; a < 3; ++a) total[a] += points[3 * i + a];
  int32_t mean[3];
  for (int a = 0; a < 3; ++a) mean[a] = (int32_t)(total[a] / count);

  double normal[4][4];
  double rhs[4] = {0, 0, 0, 0};
  memset(normal, 0, sizeof normal);
  for (int i = 0; i < count; ++i) {
    double x = points[3 * i] - mean[0], y = points[3 * i + 1] - mean[1],
           z = points[3 * i + 2] - mean[2];
    double row[4] = {x * x + y * y + z * z, x, y, z};
    for (int r = 0; r < 4; ++r) {
      rhs[r] += row[r];
      for (int c = 0; c < 4; ++c) normal[r][c] += row[r] * row[c];
    }
  }

  double inverse[4][4];
  if (!invert4(normal, inverse)) return 0;
  double solution[4];
  for (int r = 0; r < 4; ++r) {
    solution[r] = 0;
    for (int c = 0; c < 4; ++c) solution[r] += inverse[r][c] * rhs[c];
  }

  double a = solution[0];
  if (!isfinite(a) || a == 0.0) return 0;
  double centre[3], centreSq = 0;
  for (int k = 0; k < 3; ++k) {
    centre[k] = -solution[k + 1] / (2.0 * a);
    centreSq += centre[k] * centre[k];
  }
  double radiusSq = 1.0 / a + centreSq;
  if (!isfinite(radiusSq) || !(radiusSq > 0)) return 0;
  double radius = sqrt(radiusSq);
  if (!fits_i32(radius)) return 0;
  for (int k = 0; k < 3; ++k) {
    centre[k] += mean[k];
    if (!fits_i32(centre[k])) return 0;
  }

  out[0] = (int32_t)radius;
  for (int k = 0; k < 3; ++k) out[k + 1] = (int32_t)centre[k];
  return 1;
}

MAGCAL_EXPORT int ical_computeCalibration(CalibrationRecord* record) {
  if (!record) return 0;
  int32_t fit[4];
  if (!em_center(&calPoints[0][0], fit, calPointCount)) return 0xFFFE;
  memset(record, 0, sizeof *record);
  for (int k = 0; k < 3; ++k) record->center[k] = fit[k + 1];
  record->matrix[0] = record->matrix[4] = record->matrix[8] = 1;
  record->radius = fit[0];
  return 1;
}
