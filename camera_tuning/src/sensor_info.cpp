// The raw-sensor implementation of the template for this library's sensor.
#include <android/log.h>
#include <string.h>

#include "camera_tuning/SensorInfo.h"
#include "camera_tuning/tuning_data.h"
#include "records.h"

namespace NSFeature {

namespace {

// One row of the per-kind table. impGetDefaultData refuses buffers smaller than minSize, and
// copies size bytes from record only when record is set.
struct KindEntry {
  uint32_t minSize;    // smallest buffer accepted for the kind
  const void* record;  // null: nothing to copy for the kind
  uint32_t size;       // bytes copied
};

// Minimum sizes are never below the record size, so a copy stays inside the
// buffer the caller says it has.
KindEntry kindEntry(int kind) {
  // Kinds 3 and 9 demand a buffer (225288 and 42928 bytes) but copy nothing, since their record is
  // null. Reserved kinds 5, 7 and 8 accept any size, even zero, and write nothing.
  switch (kind) {
    case CAMERA_DATA_ISP_IMAGE:
      return {kIspImageSize, kv_tuning_isp_image, kIspImageSize};
    case CAMERA_DATA_3A_RECORD:
      return {sizeof(CAMERA_3A_RECORD_T), &kvcam::g3ARecord, sizeof(CAMERA_3A_RECORD_T)};
    case CAMERA_DATA_SHADING_IMAGE:
      return {kShadingImageSize, kv_tuning_shading_image, kShadingImageSize};
    case CAMERA_DATA_STAT_CONFIG:
      return {225288, nullptr, 0};
    case CAMERA_DATA_AE_EXPOSURE_TABLES:
      return {sizeof(AE_EXPOSURE_TABLES_T), &kvcam::gExposureTables, sizeof(AE_EXPOSURE_TABLES_T)};
    case CAMERA_DATA_RESERVED_5:
      return {0, nullptr, 0};
    case CAMERA_DATA_LENS_IMAGE:
      return {kLensImageSize, kv_tuning_lens_image, kLensImageSize};
    case CAMERA_DATA_RESERVED_7:
      return {0, nullptr, 0};
    case CAMERA_DATA_RESERVED_8:
      return {0, nullptr, 0};
    case CAMERA_DATA_FEATURE_TABLE:
      return {42928, nullptr, 0};
    case CAMERA_DATA_FEATURE_IMAGE:
      return {kFeatureImageSize, kv_tuning_feature_image, kFeatureImageSize};
    default:
      return {0, nullptr, 0};
  }
}

}  // namespace

template <uint32_t ID>
RAWSensorInfo<ID>* RAWSensorInfo<ID>::getInstance() {
  // A function-local static, so the first call constructs it exactly once under the runtime's
  // initialisation guard, even when callers race right after loading.
  static RAWSensorInfo instance;
  return &instance;
}

template <uint32_t ID>
uint32_t RAWSensorInfo<ID>::getDefaultData(CAMERA_DATA_TYPE_ENUM kind, void* buffer,
                                           unsigned int size) {
  // The static entry point handed out by getDefaultDataFunc; it routes through the singleton so
  // callers need no instance of their own.
  return getInstance()->impGetDefaultData(kind, buffer, size);
}

template <uint32_t ID>
uint32_t RAWSensorInfo<ID>::getFlickerPara(int mode, int binRatio, void* out) {
  return getInstance()->impGetFlickerPara(mode, binRatio, out);
}

template <uint32_t ID>
uint32_t RAWSensorInfo<ID>::impGetDefaultData(CAMERA_DATA_TYPE_ENUM kind, void* buffer,
                                              unsigned int size) const {
  const int k = static_cast<int>(kind);
  // The range check runs before the table lookup. An out-of-range kind, like a null buffer, gets 1
  // without any memory being touched.
  if (k < 0 || k >= CAMERA_DATA_TYPE_NUM) return 1;
  if (buffer == nullptr) return 1;
  const KindEntry entry = kindEntry(k);
  // Example: kind 1 with a stated size of sizeof(CAMERA_3A_RECORD_T) - 1 returns 1 and writes
  // nothing; at exactly that size the whole record is copied and 0 is returned.
  if (size < entry.minSize) return 1;
  // Because minSize is never below size in the table, the size test holds once the minimum has
  // passed. Bytes of the buffer past entry.size keep whatever they held.
  if (entry.record != nullptr && entry.size <= size) memcpy(buffer, entry.record, entry.size);
  return 0;
}

template <uint32_t ID>
uint32_t RAWSensorInfo<ID>::impGetFlickerPara(int mode, int binRatio, void* out) const {
  // Every request is logged under the sensor-name tag before any check, valid or not.
  __android_log_print(ANDROID_LOG_DEBUG, KV_CAMERA_SENSOR_TAG,
                      "impGetFlickerPara(): mode(%d), binRatio(%d).", mode, binRatio);
  if (out != nullptr && mode >= 0 && mode < kFlickerModes && binRatio >= 1 &&
      binRatio <= kFlickerBinRatios) {
    // binRatio is 1-based, so ratio 1 reads column 0. The selected set index is bounds-checked
    // against the set count, so a negative or oversized entry fails like a bad pair.
    const int32_t set = kv_tuning_flicker_select[mode][binRatio - 1];
    if (set >= 0 && static_cast<uint32_t>(set) < kv_tuning_flicker_set_count) {
      memcpy(out, &kv_tuning_flicker_sets[set], sizeof(FLICKER_PARA_T));
      return 0;
    }
  }
  __android_log_print(ANDROID_LOG_DEBUG, KV_CAMERA_SENSOR_TAG,
                      "impGetFlickerPara(): failed to find prameters.");
  // Every failure, including a null out, returns all bits set and leaves out untouched.
  return 0xFFFFFFFFu;
}

template class RAWSensorInfo<kvcam::kSensorId>;

}  // namespace NSFeature
