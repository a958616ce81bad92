/* Private to the magnetometer library: the file-scope state shared by its
 * source files, the calibration record, and the internal functions. The
 * library keeps one instance of everything per process; nothing here is
 * locked, since the sensor module enters the library from one thread at a
 * time. */
#ifndef MAGCAL_STATE_H
#define MAGCAL_STATE_H

#include <math.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <hardware/sensors.h>

#include "magcal/mag_lib_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MAGCAL_EXPORT __attribute__((visibility("default")))

/* Calibration units: counts of 1/31.25 uT. */
#define MAGCAL_COUNTS_PER_UT 31.25f
#define MAGCAL_NOMINAL_RADIUS 1562
#define MAGCAL_MIN_RADIUS 938
#define MAGCAL_MAX_RADIUS 2656

#define MAGCAL_ACC_WINDOW 20
#define MAGCAL_MAG_WINDOW 50
#define MAGCAL_HEADING_WINDOW 8
#define MAGCAL_MAX_POINTS 511
#define MAGCAL_FIT_ROWS 500
#define MAGCAL_HISTORY 7
#define MAGCAL_OFFSET_AVG 4

/* A calibration: sphere centre, 3 x 3 soft-iron matrix (row-major), radius.
 * It is also the 52-byte record of the calibration file (little-endian). */
typedef struct CalibrationRecord {
  int32_t center[3];
  int32_t matrix[9];
  int32_t radius;
} CalibrationRecord;

/* ---- data pipeline ---- */
extern sensors_event_t mAccelEvent, mMagneticEvent, mOrientationEvent, mPendingEvent;
extern int32_t g_layout, g_devID;
extern float fAccX[MAGCAL_ACC_WINDOW], fAccY[MAGCAL_ACC_WINDOW], fAccZ[MAGCAL_ACC_WINDOW];
extern double AccsumX, AccsumY, AccsumZ;
extern float fMagX[MAGCAL_MAG_WINDOW], fMagY[MAGCAL_MAG_WINDOW], fMagZ[MAGCAL_MAG_WINDOW];
extern double MagsumX, MagsumY, MagsumZ;
extern float ipitch, iroll, iheading, iheading2;
extern double filter_ori[MAGCAL_HEADING_WINDOW], filter_ori_temp[MAGCAL_HEADING_WINDOW];
extern double filter_ori_sum;

/* ---- hard-iron calibration ---- */
extern int32_t ofsX, ofsY, ofsZ;
extern int32_t Kxx, Kyy, Kzz, alpha, beta, gama;
extern int16_t fieldRadius;
extern int32_t lastStatus;
extern int16_t IsFirstCalAfterReboot;
extern int32_t lastHard[3], lastR;
extern int32_t vd, vd_xy, rd;
extern int32_t diffSameCount, lastCalibCount, nDiffAccuracy_3D;
extern int32_t offset_buff[3][MAGCAL_OFFSET_AVG], offset_avgN;
extern float pitch_old, roll_old;
extern int32_t IsDiffPR;
extern int32_t levelCount;
extern bool levelFlag;
extern int32_t IsYY;
extern float ical_K;
extern int16_t calPoints[MAGCAL_MAX_POINTS][3];
extern int32_t calPointCount;
extern int16_t minDistance;
extern int64_t lastCollectTime;
extern CalibrationRecord calHistory[MAGCAL_HISTORY];
extern int32_t calHistoryCount, calHistoryNext;
extern CalibrationRecord seedCal, newCal;

/* Milliseconds of the wall clock for point collection; tests replace it. */
extern int64_t (*magcal_clock_ms)(void);

/* Puts every variable back to its value at load (tests start each case from it). */
void magcal_reset_state(void);

/* ---- exports ---- */
MAGCAL_EXPORT extern const MagLibApiInterface MAG_LIB_API_INTERFACE;

MAGCAL_EXPORT int VXM_Init(const LibInitParams* params);
MAGCAL_EXPORT int VXM_GetLayout(int deviceId, int layout);
MAGCAL_EXPORT int convert_magnetic(const sensors_event_t* src, sensors_event_t* dst);
MAGCAL_EXPORT void Filter_Acc(sensors_event_t* event);
MAGCAL_EXPORT void Filter_Mag(sensors_event_t* event);
MAGCAL_EXPORT int push2mcal(sensors_event_t* event, int unused);
MAGCAL_EXPORT int get(sensors_event_t* event);
MAGCAL_EXPORT void get_Picth_Roll(float* pitch, float* roll);
MAGCAL_EXPORT int64_t get_time_in_nanosec(void);

MAGCAL_EXPORT int mcal(int isYY);
MAGCAL_EXPORT int process(sensors_event_t* event);
MAGCAL_EXPORT void update_offset(void);
MAGCAL_EXPORT void clear_offset(void);

MAGCAL_EXPORT void ical_Init(int64_t timeMs, int radius);
MAGCAL_EXPORT void ical_InitEX(int64_t timeMs, int radius, const CalibrationRecord* record);
MAGCAL_EXPORT void ical_collectDataPoint(int x, int y, int z, int64_t timeMs);
MAGCAL_EXPORT bool ical_qualify(int64_t timeMs, int x, int y, int z);
MAGCAL_EXPORT int ical_readyCheck(void);
MAGCAL_EXPORT bool ical_dataRangeCheck(void);
MAGCAL_EXPORT bool ical_offsetCheck(int cx, int cy, int cz);
MAGCAL_EXPORT int ical_computeCalibration(CalibrationRecord* record);
MAGCAL_EXPORT void ical_clearFarPoint(int radius, int cx, int cy, int cz);
MAGCAL_EXPORT void ical_clearFarPoint2(int radius, int cx, int cy, int cz);
MAGCAL_EXPORT void ical_shiftData(int k);
MAGCAL_EXPORT void ical_insertCalibration(const CalibrationRecord* record);
/* Sphere fit over `count` points of three int16 (x, y, z in a row); out[0] =
 * radius, out[1..3] = centre. 1 on success, 0 when the set has no finite fit. */
MAGCAL_EXPORT int em_center(const int16_t* points, int32_t* out, int count);

/* ---- calibration file ---- */
#define MAGCAL_CAL_FILE "/vendor/nvcfg/sensor/wex.json"
#define MAGCAL_CAL_FILE_SIZE 52
/* A plausible record from the file, or false (absent, short, corrupt). */
bool getCalibrationFromFile(CalibrationRecord* record);
/* Replaces the file atomically; false (file unchanged) on any failure. */
bool storeCalibrationToFile(const CalibrationRecord* record);

/* ---- helpers ---- */

/* Float to int32 truncating toward zero, saturating; NaN gives 0. */
static inline int32_t magcal_sat_i32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

static inline bool magcal_fits_i16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

#ifdef __cplusplus
}
#define MAGCAL_STATIC_ASSERT static_assert
#else
#define MAGCAL_STATIC_ASSERT _Static_assert
#endif

MAGCAL_STATIC_ASSERT(sizeof(sensors_event_t) == 104, "sensors_event_t is 104 bytes");
MAGCAL_STATIC_ASSERT(offsetof(sensors_event_t, magnetic.status) == offsetof(sensors_event_t, data) + 12,
                     "the magnetic status byte is data[3]");
MAGCAL_STATIC_ASSERT(sizeof(CalibrationRecord) == MAGCAL_CAL_FILE_SIZE, "calibration record is 52 bytes");
MAGCAL_STATIC_ASSERT(offsetof(CalibrationRecord, matrix) == 12, "matrix at 12");
MAGCAL_STATIC_ASSERT(offsetof(CalibrationRecord, radius) == 48, "radius at 48");

#undef MAGCAL_STATIC_ASSERT

#endif
