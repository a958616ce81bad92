/* The calibration file: thirteen little-endian int32 (centre, matrix, radius).
 * It is replaced as a whole (temporary file, fsync, rename), so a crash while
 * saving keeps the previous calibration. The library creates no folders. */
#define _POSIX_C_SOURCE 200809L  /* O_CLOEXEC, fsync */

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <kv/path.h>

#include "magcal_state.h"

#define CAL_FILE_TMP MAGCAL_CAL_FILE ".tmp"
#define CAL_WORDS (MAGCAL_CAL_FILE_SIZE / 4)

/* File order: centre x, y, z, the matrix row by row, radius. */
static void encode(const CalibrationRecord* record, uint8_t* bytes) {
  int32_t values[CAL_WORDS];
  for (int k = 0; k < 3; ++k) values[k] = record->center[k];
  for (int i = 0; i < 9; ++i) values[3 + i] = record->matrix[i];
  values[12] = record->radius;
  for (int i = 0; i < CAL_WORDS; ++i) {
    uint32_t v = (uint32_t)values[i];
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = (uint8_t)(v >> (8 * b));
  }
}

static void decode(const uint8_t* bytes, CalibrationRecord* record) {
  int32_t values[CAL_WORDS];
  for (int i = 0; i < CAL_WORDS; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= (uint32_t)bytes[4 * i + b] << (8 * b);
    values[i] = (int32_t)v;
  }
  for (int k = 0; k < 3; ++k) record->center[k] = values[k];
  for (int i = 0; i < 9; ++i) record->matrix[i] = values[3 + i];
  record->radius = values[12];
}

/* A saved fit has a radius the fit acceptance allows and a centre inside the
 * int16 range of the points it was fitted to. */
static bool plausible(const CalibrationRecord* record) {
  if (record->radius < MAGCAL_MIN_RADIUS || record->radius > MAGCAL_MAX_RADIUS) return false;
  for (int k = 0; k < 3; ++k)
    if (!magcal_fits_i16(record->center[k])) return false;
  return true;
}

/* Bytes read until end of file or `size`; -1 on a read error. */
static ssize_t read_up_to(int fd, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buf + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += (size_t)n;
  }
  return (ssize_t)got;
}

static bool write_all(int fd, const uint8_t* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

bool getCalibrationFromFile(CalibrationRecord* record) {
  int fd = kv_open(MAGCAL_CAL_FILE, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  /* One byte more than a record: a longer file is not one this library wrote. */
  uint8_t bytes[MAGCAL_CAL_FILE_SIZE + 1];
  ssize_t got = read_up_to(fd, bytes, sizeof bytes);
  close(fd);
  if (got != MAGCAL_CAL_FILE_SIZE) return false;
  CalibrationRecord candidate;
  decode(bytes, &candidate);
  if (!plausible(&candidate)) return false;
  *record = candidate;
  return true;
}

bool storeCalibrationToFile(const CalibrationRecord* record) {
  uint8_t bytes[MAGCAL_CAL_FILE_SIZE];
  encode(record, bytes);
  int fd = kv_open(CAL_FILE_TMP, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes, sizeof bytes) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && kv_rename(CAL_FILE_TMP, MAGCAL_CAL_FILE) == 0) return true;
  kv_unlink(CAL_FILE_TMP);
  return false;
}
