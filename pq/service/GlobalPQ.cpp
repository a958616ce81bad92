// Global PQ: a switch, a strength and a dynamic-contrast index table kept for
// the framework, gated by the platform's support flag.
#define LOG_TAG "PQ"
#include <cutils/properties.h>
#include <log/log.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// Written over the last 53 words of the index table on every read.
const int32_t kDefaultTail[53] = {1,  1,  0,  0,   0, 0,  0,  0,   0,  10, 48, 64,  6, 18, 40, 64, 128, 64,
                                  64, 1,  128, 96, 128, 16, 52, 64, 64, 1,  128, 10, 25, 0,  32, 0,  0,  1,
                                  2,  1,  80, 1,  0,  0,  0,  0,   0,  0,  0,  0,   0,  0,  0,  0,  0};
// The index table is 636 32-bit words, or 2544 bytes; the default tail covers its last 53 words,
// 583 to 635.
constexpr size_t kIndexWords = 636;
static_assert(sizeof(kDefaultTail) == 212, "default tail block: 212 bytes");

// Stores `value` as a plain decimal string with no trailing newline, so atoi reads back the same
// number.
void writeNumber(const char* property, int value) {
  char text[PROPERTY_VALUE_MAX];
  snprintf(text, sizeof text, "%d", value);
  property_set(property, text);
}

}  // namespace

// The global PQ index table from the customisation library.
bool loadGlobalPQDCIndex(int32_t* index) {
  // The symbol is copied whole, so it must hold at least 636 words and `index` must have room for
  // all of them. When the symbol is absent, `index` is left as it was and false is returned.
  const void* dc = CustParameters::getSymbol("dcindex");
  if (dc == nullptr) {
    ALOGD("[PQ_SERVICE] dcindex is not found in libpqcustom.so\n");
    return false;
  }
  memcpy(index, dc, kIndexWords * sizeof(int32_t));
  return true;
}

void PictureQuality::initGlobalPQ() {
  char value[PROPERTY_VALUE_MAX];
  // Read only here: when the property is absent or "0", nothing below is loaded and
  // setGlobalPQSwitch answers UNAVAILABLE from then on.
  property_get("ro.vendor.globalpq.support", value, "0");
  m_globalSupport = atoi(value);
  if (m_globalSupport == 0) {
    ALOGD("Global PQ Not Support!");
    return;
  }
  ALOGD("init Global PQ!");
  // The result is not checked: without the symbol, m_globalIndex keeps its earlier contents.
  loadGlobalPQDCIndex(m_globalIndex);
  property_get("persist.vendor.sys.globalpq.enable", value, "0");
  m_globalSwitch = atoi(value);
  property_get("persist.vendor.sys.globalpq.strength", value, "0");
  m_globalStrength = atoi(value);
  // A fixed value, handed back unchanged by getGlobalPQStrengthRange.
  m_globalStrengthRange = 0x0B0C0B0C;
}

Return<Result> PictureQuality::setGlobalPQSwitch(int32_t globalPQSwitch) {
  PQLock lock(&m_lock);
  if (m_globalSupport == 0) {
    ALOGD("Global PQ Not Support!");
    return Result::UNAVAILABLE;
  }
  ALOGD("[PQ_SERVICE] PQService : setGlobalPQSwitch(%d)", globalPQSwitch);
  // The property is written before the member, both under m_lock, so the persisted switch and the
  // in-memory one agree when the call returns.
  writeNumber("persist.vendor.sys.globalpq.enable", globalPQSwitch);
  m_globalSwitch = globalPQSwitch;
  return Result::OK;
}

// Answers the in-memory switch without looking at the support flag.
Return<void> PictureQuality::getGlobalPQSwitch(getGlobalPQSwitch_cb _hidl_cb) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : getGlobalPQSwitch(%d)", m_globalSwitch);
  _hidl_cb(Result::OK, m_globalSwitch);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setGlobalPQStrength(int32_t globalPQStrength) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : setGlobalPQStrength(%d)", globalPQStrength);
  writeNumber("persist.vendor.sys.globalpq.strength", globalPQStrength);
  m_globalStrength = globalPQStrength;
  return Result::OK;
}

Return<void> PictureQuality::getGlobalPQStrength(getGlobalPQStrength_cb _hidl_cb) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : getGlobalPQStrength(%d)", m_globalStrength);
  _hidl_cb(Result::OK, m_globalStrength);
  return ::android::hardware::Void();
}

Return<void> PictureQuality::getGlobalPQStrengthRange(getGlobalPQStrengthRange_cb _hidl_cb) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : getGlobalPQStrength(%d)", m_globalStrengthRange);
  _hidl_cb(Result::OK, m_globalStrengthRange);
  return ::android::hardware::Void();
}

Return<void> PictureQuality::getGlobalPQIndex(getGlobalPQIndex_cb _hidl_cb) {
  PQLock lock(&m_lock);
  // Words 583..635 of the member are replaced by the defaults on every call, so whatever the
  // customisation library put there is never returned; words 0..582 pass through.
  memcpy(&m_globalIndex[kIndexWords - 53], kDefaultTail, sizeof kDefaultTail);
  ::vendor::korvalen::hardware::pq::V2_0::globalPQIndex_t index;
  static_assert(sizeof index == sizeof m_globalIndex, "globalPQIndex_t: 2544 bytes");
  // The member goes out through the HIDL record, whose size the assertion pins to the same 2544
  // bytes.
  memcpy(&index, m_globalIndex, sizeof index);
  _hidl_cb(Result::OK, index);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setGlobalPQStableStatus(int32_t globalPQStableStatus) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : setGlobalPQStableStatus(%d)", globalPQStableStatus);
  // Held only in memory; no property is written.
  m_globalStableStatus = globalPQStableStatus;
  return Result::OK;
}

Return<void> PictureQuality::getGlobalPQStableStatus(getGlobalPQStableStatus_cb _hidl_cb) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : getGlobalPQStableStatus(%d)", m_globalStableStatus);
  _hidl_cb(Result::OK, m_globalStableStatus);
  return ::android::hardware::Void();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
