// The per-scenario AE and AWB records, exported as one accessor per scenario.
#include <string.h>

#include "camera_tuning/tuning_data.h"
#include "records.h"

namespace {

// The scenario's AE record, built from its constants on first use under the
// runtime's one-time guard. Kept out of the exported accessor so that the
// record and its guard stay private to the library.
template <CAM_SCENARIO_T n>
struct AeRecord {
  static_assert(n >= 0 && n < CAM_SCENARIO_NUM, "scenario");

  static AE_NVRAM_T build() {
    const uint8_t* src = kv_tuning_ae[n];
    AE_NVRAM_T r;
    memcpy(r.part0, src, sizeof r.part0);
    src += sizeof r.part0;
    memcpy(r.part1, src, sizeof r.part1);
    src += sizeof r.part1;
    memcpy(r.part2, src, sizeof r.part2);
    src += sizeof r.part2;
    memcpy(r.part3, src, sizeof r.part3);
    return r;
  }

  static const AE_NVRAM_T& get() {
    static const AE_NVRAM_T record = build();
    return record;
  }
};

}  // namespace

template <CAM_SCENARIO_T n>
AE_NVRAM_T const& KV_CAMERA_AE_ACCESSOR() {
  return AeRecord<n>::get();
}

template <CAM_SCENARIO_T n>
AWB_NVRAM_T const& KV_CAMERA_AWB_ACCESSOR() {
  static_assert(n >= 0 && n < CAM_SCENARIO_NUM, "scenario");
  return kv_tuning_awb[n];
}

#define KV_CAMERA_SCENARIO_ACCESSORS(n)                                  \
  template AE_NVRAM_T const& KV_CAMERA_AE_ACCESSOR<(CAM_SCENARIO_T)n>(); \
  template AWB_NVRAM_T const& KV_CAMERA_AWB_ACCESSOR<(CAM_SCENARIO_T)n>();

KV_CAMERA_SCENARIO_ACCESSORS(0)
KV_CAMERA_SCENARIO_ACCESSORS(1)
KV_CAMERA_SCENARIO_ACCESSORS(2)
KV_CAMERA_SCENARIO_ACCESSORS(3)
KV_CAMERA_SCENARIO_ACCESSORS(4)
KV_CAMERA_SCENARIO_ACCESSORS(5)
KV_CAMERA_SCENARIO_ACCESSORS(6)
