// Gamma: the customised tables per panel, the index in force, the packing of
// one table for the driver and its write.
#define LOG_TAG "PQ"
#include <cutils/properties.h>
#include <kv/devsim.h>
#include <log/log.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// The panel index the driver answered, asked once per process.
std::atomic<int> gLcmIndex{-1};

// Widened to 32 bits so that the caller's shifts by 20 do not overflow.
uint32_t absDiff(uint16_t a, uint16_t b) { return a > b ? a - b : b - a; }

// The unsigned cast sends negative indexes, as well as those at or above GAMMA_INDEX_MAX, to the
// default.
int validGammaIndex(int index) {
  return static_cast<unsigned>(index) < static_cast<unsigned>(GAMMA_INDEX_MAX) ? index
                                                                                 : GAMMA_INDEX_DEFAULT;
}

}  // namespace

// A failed ioctl or an out-of-range answer is cached as 0 like any other answer, so the driver is
// asked only once. Two threads racing here may both ask; each stores a result.
int PictureQuality::getLcmIndexOfGamma() {
  int index = gLcmIndex.load();
  if (index == -1) {
    int32_t answer = 0;
    int ret = kv_dev_ioctl(m_drvFd, DISP_IOCTL_GET_LCMINDEX, &answer);
    if (ret != 0) {
      ALOGE("ioctl(DISP_IOCTL_GET_LCMINDEX) return %d", ret);
      answer = 0;
    } else if (answer < 0 || answer >= GAMMA_LCM_MAX) {
      ALOGE("Invalid LCM index %d, GAMMA_LCM_MAX = %d", answer, GAMMA_LCM_MAX);
      answer = 0;
    }
    gLcmIndex.store(answer);
    index = answer;
  }
  ALOGD("LCM index: %d/%d", index, GAMMA_LCM_MAX);
  return index;
}

void PictureQuality::configDriverGamma(const uint16_t table[3][GAMMA_LUT_SIZE]) {
  if (table == nullptr) {
    ALOGD("composeDriverGamma() entry is NULL");
    return;
  }
  DISP_GAMMA_LUT_T record;
  record.hw_id = 0;
  const uint16_t* r = table[0];
  const uint16_t* g = table[1];
  const uint16_t* b = table[2];
  // Even entries hold the absolute value packed as r<<20 | g<<10 | b, and odd entries hold each
  // channel's distance from the even entry before them. With r[0]=100 and r[1]=104, entry 1
  // carries 4 in its red field.
  for (int k = 0; k < GAMMA_LUT_SIZE / 2; k++) {
    const int e = 2 * k;
    record.lut[e] = static_cast<uint32_t>(r[e]) << 20 | static_cast<uint32_t>(g[e]) << 10 | b[e];
    record.lut[e + 1] = absDiff(r[e + 1], r[e]) << 20 | absDiff(g[e + 1], g[e]) << 10 | absDiff(b[e + 1], b[e]);
  }
  // The ioctl result is ignored.
  kv_dev_ioctl(m_drvFd, DISP_IOCTL_SET_GAMMA_TABLE, &record);
}

void PictureQuality::configGamma(int mode, const uint16_t tables[GAMMA_INDEX_MAX][3][GAMMA_LUT_SIZE]) {
  int index = GAMMA_INDEX_DEFAULT;
  char value[PROPERTY_VALUE_MAX];
  // Only the user-defined picture mode reads the property; other modes, and an unset property, use
  // the default index.
  if (mode == PQ_PIC_MODE_USER_DEF && property_get("persist.vendor.sys.pq.gamma.index", value, "") > 0) {
    index = validGammaIndex(atoi(value));
  }
  ALOGD("Gamma index: %d/%d", index, GAMMA_INDEX_MAX);
  configDriverGamma(tables[index]);
}

void PictureQuality::loadGammaEntryTable() {
  const void* gamma = CustParameters::getSymbol("cust_gamma");
  if (gamma == nullptr) {
    ALOGD("[PQ_SERVICE] cust_gamma is not found in libpqcustom.so\n");
    return;
  }
  static_assert(sizeof m_gammaTable[0] == 46080, "cust_gamma: 15 x 3 x 512 values");
  // The same customised tables fill both panel slots, and slot 0 is applied whatever panel
  // getLcmIndexOfGamma reports.
  memcpy(m_gammaTable[0], gamma, sizeof m_gammaTable[0]);
  memcpy(m_gammaTable[1], gamma, sizeof m_gammaTable[1]);
  configGamma(m_PQMode, m_gammaTable[0]);
}

int PictureQuality::getGammaIndex_impl(int* out) {
  // Only the property is read, so no lock is taken: getGammaIndex already holds
  // m_lock when it asks.
  char value[PROPERTY_VALUE_MAX];
  property_get("persist.vendor.sys.pq.gamma.index", value, "-1");
  int index = atoi(value);
  // The unset default "-1" maps to GAMMA_INDEX_DEFAULT. An index at or above GAMMA_INDEX_MAX is
  // returned as stored, and it is the property that is read, not m_gammaIndex.
  if (index < 0) index = GAMMA_INDEX_DEFAULT;
  if (out) *out = index;
  return 0;
}

void PictureQuality::_setGammaIndex(int index) {
  configDriverGamma(m_gammaTable[getLcmIndexOfGamma()][validGammaIndex(index)]);
}

int PictureQuality::enableDisplayGamma(unsigned enable) {
  if (enable) {
    char value[PROPERTY_VALUE_MAX];
    // With the property unset, atoi reads the fallback "7\n" as 7. Disabling applies the default
    // table but leaves the property as it is.
    property_get("persist.vendor.sys.pq.gamma.index", value, "7\n");
    m_gammaIndex = atoi(value);
  } else {
    m_gammaIndex = GAMMA_INDEX_DEFAULT;
  }
  _setGammaIndex(m_gammaIndex);
  ALOGD("[PQService] enableDisplayGamma[%d]", enable);
  m_featureSwitch[static_cast<int>(PQFeatureID::DISPLAY_GAMMA)] = enable;
  return 0;
}

// Accepted, and no table is loaded.
int PictureQuality::loadMetaNvGammaTable() { return 0; }
int PictureQuality::loadNormalNvGammaTable() { return 0; }
int PictureQuality::loadCDparamTable() { return 0; }

Return<Result> PictureQuality::setGammaIndex(int32_t index, int32_t /*step*/) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : setGammaIndex(%d)", index);
  // The unsigned cast rejects negative indexes too; the property is written before the table is
  // applied.
  if (static_cast<unsigned>(index) >= static_cast<unsigned>(GAMMA_INDEX_MAX)) return Result::UNAVAILABLE;
  char value[PROPERTY_VALUE_MAX];
  snprintf(value, sizeof value, "%d", index);
  property_set("persist.vendor.sys.pq.gamma.index", value);
  m_gammaIndex = index;
  _setGammaIndex(index);
  return Result::OK;
}

Return<void> PictureQuality::getGammaIndex(getGammaIndex_cb _hidl_cb) {
  int index;
  {
    PQLock lock(&m_lock);
    getGammaIndex_impl(&index);
  }
  // The callback runs after the lock is released.
  _hidl_cb(Result::OK, index);
  return ::android::hardware::Void();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
