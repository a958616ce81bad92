// Feature switches, the colour window and the methods that answer without
// touching the colour engine.
#define LOG_TAG "PQ"
#include <cutils/properties.h>
#include <kv/devsim.h>
#include <log/log.h>
#include <stdio.h>
#include <string.h>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

// A feature switch kept in a global tuning field and a property.
struct PictureQuality::TuningSwitch {
  // name appears in the logs, field is the shared tuning field, property mirrors the value, and id
  // indexes m_featureSwitch.
  const char* name;
  ASHMEM_ENUM field;
  const char* property;
  PQFeatureID id;
};

namespace {

using Switch = PictureQuality::TuningSwitch;
const Switch kSharpness = {"enableSharpness", SHP_ENABLE, "vendor.debug.pq.shp.en", PQFeatureID::SHARPNESS};
const Switch kDynamicContrast = {"enableDynamicContrast", ADL_ENABLE, "persist.vendor.sys.pq.adl.idx",
                                 PQFeatureID::DYNAMIC_CONTRAST};
const Switch kDynamicSharpness = {"enableDynamicSharpness", DSHP_ENABLE, "vendor.debug.pq.dshp.en",
                                  PQFeatureID::DYNAMIC_SHARPNESS};
const Switch kISOAdaptiveSharpness = {"enableISOAdaptiveSharpness", ISO_SHP_ENABLE,
                                      "persist.vendor.sys.pq.iso.shp.en", PQFeatureID::ISO_ADAPTIVE_SHARPNESS};
const Switch kUltraResolution = {"enableUltraResolution", ULTRARES_ENABLE, "persist.vendor.sys.pq.ultrares.en",
                                 PQFeatureID::ULTRA_RESOLUTION};
const Switch kVideoHDR = {"enableVideoHDR", HDR_VIDEO_ENABLE, "persist.vendor.sys.pq.hdr.en",
                          PQFeatureID::VIDEO_HDR};

// Returned by the enable methods; setFeatureSwitch turns any non-zero return into UNAVAILABLE.
constexpr int kFailed = -1;

}  // namespace

int PictureQuality::enableTuningSwitch(const TuningSwitch& s, unsigned value) {
  // The tuning field is written first; if it is refused, the property and m_featureSwitch keep
  // their old values, so getFeatureSwitch still reports the old switch.
  if (m_AshmemProxy->setTuningField(s.field, static_cast<int>(value)) != 0) {
    ALOGE("[PQ_SERVICE] %s : m_AshmemProxy->setTuningField() failed\n", s.name);
    return kFailed;
  }
  char text[PROPERTY_VALUE_MAX];
  // The property text carries a trailing newline: value 1 is stored as "1\n". The result of
  // property_set is not checked.
  snprintf(text, sizeof text, "%d\n", value);
  property_set(s.property, text);
  ALOGD("[PQService] %s[%d]", s.name, value);
  m_featureSwitch[static_cast<int>(s.id)] = value;
  return 0;
}

int PictureQuality::enableDisplayColor(unsigned value) {
  ALOGD("[PQ_SERVICE] enableDisplayColor(), enable[%d]", value);
  if (!deviceOpen()) {
    ALOGE("[PQ_SERVICE] open device fail!!");
    return kFailed;
  }
  // The driver takes a bypass flag, the inverse of enable: value 0 gives bypass 1, and any
  // non-zero value gives bypass 0.
  int32_t bypass = value == 0 ? 1 : 0;
  // The ioctl result is not checked; the switch is recorded either way.
  kv_dev_ioctl(m_drvFd, DISP_IOCTL_SET_COLOR_BYPASS, &bypass);
  ALOGD("[PQService] enableDisplayColor[%d]", value);
  m_featureSwitch[static_cast<int>(PQFeatureID::DISPLAY_COLOR)] = value;
  return 0;
}

// Content colour switches are accepted and nothing is recorded for them.
int PictureQuality::enableContentColor(unsigned) { return 0; }
int PictureQuality::enableContentColorVideo(unsigned) { return 0; }
int PictureQuality::enableSharpness(unsigned value) { return enableTuningSwitch(kSharpness, value); }
int PictureQuality::enableDynamicContrast(unsigned value) { return enableTuningSwitch(kDynamicContrast, value); }
int PictureQuality::enableDynamicSharpness(unsigned value) {
  return enableTuningSwitch(kDynamicSharpness, value);
}
int PictureQuality::enableISOAdaptiveSharpness(unsigned value) {
  return enableTuningSwitch(kISOAdaptiveSharpness, value);
}
int PictureQuality::enableUltraResolution(unsigned value) { return enableTuningSwitch(kUltraResolution, value); }
int PictureQuality::enableVideoHDR(unsigned value) { return enableTuningSwitch(kVideoHDR, value); }

int PictureQuality::enableDisplayOverDrive(unsigned value) {
  if (!deviceOpen()) {
    ALOGE("[PQService] enableDisplayOverDrive(), open device fail!!");
    return kFailed;
  }
  // The driver gets enable as 0 or 1, while m_featureSwitch records the raw value: value 5 sends 1
  // and records 5. The method returns 0 whatever the ioctl returns.
  DISP_OD_CMD cmd = {sizeof(DISP_OD_CMD), DISP_OD_CMD_TYPE_ENABLE, 0, value != 0 ? 1 : 0, {0, 0, 0}};
  int ret = kv_dev_ioctl(m_drvFd, DISP_IOCTL_OVERDRIVE_CONTROL, &cmd);
  ALOGD("[PQService] enableDisplayOverDrive[%d] ret=%d", value, ret);
  m_featureSwitch[static_cast<int>(PQFeatureID::DISPLAY_OVER_DRIVE)] = value;
  return 0;
}

Return<Result> PictureQuality::setFeatureSwitch(PQFeatureID id, uint32_t value) {
  // The enable methods called below take no lock of their own; this lock covers the whole
  // dispatch.
  PQLock lock(&m_lock);
  const int feature = static_cast<int>(id);
  ALOGD("[PQ_SERVICE] setFeatureSwitch(), feature[%d], value[%d]", feature, value);
  int ret;
  switch (id) {
    case PQFeatureID::DISPLAY_COLOR:
      ret = enableDisplayColor(value);
      break;
    case PQFeatureID::CONTENT_COLOR:
    case PQFeatureID::CONTENT_COLOR_VIDEO:
      return Result::OK;
    case PQFeatureID::SHARPNESS:
      ret = enableSharpness(value);
      break;
    case PQFeatureID::DYNAMIC_CONTRAST:
      ret = enableDynamicContrast(value);
      break;
    case PQFeatureID::DYNAMIC_SHARPNESS:
      ret = enableDynamicSharpness(value);
      break;
    case PQFeatureID::DISPLAY_GAMMA:
      // enableDisplayGamma's result is not used; gamma always answers OK.
      enableDisplayGamma(value);
      return Result::OK;
    case PQFeatureID::DISPLAY_OVER_DRIVE:
      ret = enableDisplayOverDrive(value);
      break;
    case PQFeatureID::ISO_ADAPTIVE_SHARPNESS:
      ret = enableISOAdaptiveSharpness(value);
      break;
    case PQFeatureID::ULTRA_RESOLUTION:
      ret = enableUltraResolution(value);
      break;
    case PQFeatureID::VIDEO_HDR:
      ret = enableVideoHDR(value);
      break;
    default:  // DISPLAY_CCORR and every unknown id
      ALOGE("[PQ_SERVICE] setFeatureSwitch(), feature[%d] is not implemented!!", feature);
      return Result::INVALID_ARGUMENTS;
  }
  return ret == 0 ? Result::OK : Result::UNAVAILABLE;
}

Return<void> PictureQuality::getFeatureSwitch(PQFeatureID id, getFeatureSwitch_cb _hidl_cb) {
  PQLock lock(&m_lock);
  const int feature = static_cast<int>(id);
  // The id is checked before it indexes m_featureSwitch; setFeatureSwitch has no such check, and
  // leaves unknown ids to its default case.
  if (feature < 0 || feature >= PQ_FEATURE_COUNT) {
    ALOGE("[PQ_SERVICE] getFeatureSwitch(), unsupported feature[%d]", feature);
    _hidl_cb(Result::INVALID_ARGUMENTS, 0);
    return ::android::hardware::Void();
  }
  ALOGD("[PQ_SERVICE] getFeatureSwitch(), feature[%d], value[%d]", feature, m_featureSwitch[feature]);
  _hidl_cb(Result::OK, m_featureSwitch[feature]);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setColorRegion(int32_t splitEnable, int32_t startX, int32_t startY,
                                              int32_t endX, int32_t endY) {
  PQLock lock(&m_lock);
  // The device is opened before the arguments are checked, so a failed open answers UNAVAILABLE
  // even for a bad window.
  if (!deviceOpen()) {
    ALOGE("[PQ_SERVICE] open device fail!!");
    return Result::UNAVAILABLE;
  }
  // The unsigned casts make negative coordinates fail the 0xFFFF bounds: startX -1 becomes
  // 0xFFFFFFFF and is rejected. An end equal to its start passes; an end below it (start 100, end
  // 50) fails. splitEnable is not checked.
  const uint32_t sx = static_cast<uint32_t>(startX), ex = static_cast<uint32_t>(endX);
  const uint32_t sy = static_cast<uint32_t>(startY), ey = static_cast<uint32_t>(endY);
  if (sx > 0xFFFF) {
    ALOGE("[PQ_SERVICE] invalid parameter of start_x:[%d]!!", startX);
    return Result::INVALID_ARGUMENTS;
  }
  if (ex < sx || ex > 0xFFFF) {
    ALOGE("[PQ_SERVICE] invalid parameter of end_x:[%d], with start_x:[%d]!!", endX, startX);
    return Result::INVALID_ARGUMENTS;
  }
  if (sy > 0xFFFF) {
    ALOGE("[PQ_SERVICE] invalid parameter of start_y:[%d]!!", startY);
    return Result::INVALID_ARGUMENTS;
  }
  if (ey < sy || ey > 0xFFFF) {
    ALOGE("[PQ_SERVICE] invalid parameter of end_y:[%d], with start_y:[%d]!!", endY, startY);
    return Result::INVALID_ARGUMENTS;
  }
  // Stored before the ioctl, and the ioctl result is ignored, so getColorRegion reports this
  // window even if the driver refused it.
  m_winParams = {splitEnable, startX, startY, endX, endY};
  DISP_PQ_WIN_PARAM window = {splitEnable, startX, startY, endX, endY};
  kv_dev_ioctl(m_drvFd, DISP_IOCTL_SET_SPLIT_WINDOW, &window);
  return Result::OK;
}

Return<void> PictureQuality::getColorRegion(getColorRegion_cb _hidl_cb) {
  PQLock lock(&m_lock);
  _hidl_cb(Result::OK, m_winParams);
  return ::android::hardware::Void();
}

// Applies nothing: it answers OK when the six translation terms, the first three entries of the
// last row and of the last column, are all zero, and INVALID_ARGUMENTS otherwise.
Return<Result> PictureQuality::setColorTransform(const hidl_array<float, 4, 4>& matrix, int32_t, int32_t) {
  const float translation[] = {matrix[3][0], matrix[3][1], matrix[3][2],
                               matrix[0][3], matrix[1][3], matrix[2][3]};
  for (float v : translation) {
    if (v != 0.0f) {
      ALOGD("[PQ_SERVICE] return Result::INVALID_ARGUMENTS");
      return Result::INVALID_ARGUMENTS;
    }
  }
  return Result::OK;
}

// Always answers UNAVAILABLE, with zeroed parameters instead of the caller's.
Return<void> PictureQuality::execIoctl(const dispPQIoctlParams&, execIoctl_cb _hidl_cb) {
  ALOGE("[PQService] execIoctl is not supported on user load");
  dispPQIoctlParams none;
  memset(&none, 0, sizeof none);
  _hidl_cb(Result::UNAVAILABLE, none);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setSmartBacklightStrength(int32_t) {
  ALOGE("[PQ_SERVICE] setSmartBacklightStrength is not support in this platform or AAL feature option is "
        "closed!!");
  return Result::UNAVAILABLE;
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
