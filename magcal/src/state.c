/* The library's file-scope state, with its values at load. */
#include <string.h>

#include "magcal_state.h"

sensors_event_t mAccelEvent, mMagneticEvent, mOrientationEvent, mPendingEvent;
int32_t g_layout, g_devID;
float fAccX[MAGCAL_ACC_WINDOW], fAccY[MAGCAL_ACC_WINDOW], fAccZ[MAGCAL_ACC_WINDOW];
double AccsumX, AccsumY, AccsumZ;
float fMagX[MAGCAL_MAG_WINDOW], fMagY[MAGCAL_MAG_WINDOW], fMagZ[MAGCAL_MAG_WINDOW];
double MagsumX, MagsumY, MagsumZ;
/* Heading starts at -1, the value the init test expects before any magnetic sample. */
float ipitch, iroll, iheading = -1.0f, iheading2 = -1.0f;
double filter_ori[MAGCAL_HEADING_WINDOW], filter_ori_temp[MAGCAL_HEADING_WINDOW];
double filter_ori_sum;

int32_t ofsX, ofsY, ofsZ;
int32_t Kxx, Kyy, Kzz, alpha, beta, gama;
int16_t fieldRadius = MAGCAL_NOMINAL_RADIUS;
int32_t lastStatus;
int16_t IsFirstCalAfterReboot = 1;
int32_t lastHard[3], lastR;
int32_t vd, vd_xy, rd;
int32_t diffSameCount, lastCalibCount, nDiffAccuracy_3D;
int32_t offset_buff[3][MAGCAL_OFFSET_AVG], offset_avgN;
float pitch_old, roll_old;
int32_t IsDiffPR;
int32_t levelCount;
bool levelFlag;
int32_t IsYY;
float ical_K;
int16_t calPoints[MAGCAL_MAX_POINTS][3];
int32_t calPointCount;
/* Same start value that ical_Init and magcal_reset_state restore. */
int16_t minDistance = 347;
int64_t lastCollectTime;
CalibrationRecord calHistory[MAGCAL_HISTORY];
int32_t calHistoryCount, calHistoryNext;
CalibrationRecord seedCal, newCal;

/* Nanoseconds from get_time_in_nanosec, divided down to milliseconds. */
static int64_t wall_clock_ms(void) { return get_time_in_nanosec() / 1000000; }

/* Tests replace this clock with fakeClockMs, and magcal_reset_state puts the wall clock back. */
int64_t (*magcal_clock_ms)(void) = wall_clock_ms;

/* Takes the address, so one macro clears arrays, structs and scalars alike. */
#define CLEAR(v) memset(&(v), 0, sizeof(v))

/* Returns every variable above to its load-time value, including the non-zero ones: heading -1,
   fieldRadius, IsFirstCalAfterReboot 1 and minDistance 347. Any new state variable needs a line
   here, or tests that reset between cases inherit values. */
void magcal_reset_state(void) {
  CLEAR(mAccelEvent);
  CLEAR(mMagneticEvent);
  CLEAR(mOrientationEvent);
  CLEAR(mPendingEvent);
  g_layout = g_devID = 0;
  CLEAR(fAccX);
  CLEAR(fAccY);
  CLEAR(fAccZ);
  AccsumX = AccsumY = AccsumZ = 0;
  CLEAR(fMagX);
  CLEAR(fMagY);
  CLEAR(fMagZ);
  MagsumX = MagsumY = MagsumZ = 0;
  ipitch = iroll = 0;
  iheading = iheading2 = -1.0f;
  CLEAR(filter_ori);
  CLEAR(filter_ori_temp);
  filter_ori_sum = 0;

  ofsX = ofsY = ofsZ = 0;
  Kxx = Kyy = Kzz = alpha = beta = gama = 0;
  fieldRadius = MAGCAL_NOMINAL_RADIUS;
  lastStatus = 0;
  IsFirstCalAfterReboot = 1;
  CLEAR(lastHard);
  lastR = 0;
  vd = vd_xy = rd = 0;
  diffSameCount = lastCalibCount = nDiffAccuracy_3D = 0;
  CLEAR(offset_buff);
  offset_avgN = 0;
  pitch_old = roll_old = 0;
  IsDiffPR = 0;
  levelCount = 0;
  levelFlag = false;
  IsYY = 0;
  ical_K = 0;
  CLEAR(calPoints);
  calPointCount = 0;
  minDistance = 347;
  lastCollectTime = 0;
  CLEAR(calHistory);
  calHistoryCount = calHistoryNext = 0;
  CLEAR(seedCal);
  CLEAR(newCal);
  magcal_clock_ms = wall_clock_ms;
}
