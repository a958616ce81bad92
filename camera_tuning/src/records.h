// The records a library assembles at load and the per-scenario accessors the
// assembly reads from.
#pragma once

#include "camera_tuning/camera_tuning_types.h"
#include "sensor_config.h"

template <CAM_SCENARIO_T n>
KV_CAMERA_EXPORT AE_NVRAM_T const& KV_CAMERA_AE_ACCESSOR();
template <CAM_SCENARIO_T n>
KV_CAMERA_EXPORT AWB_NVRAM_T const& KV_CAMERA_AWB_ACCESSOR();

namespace kvcam {
// Complete before any export is reachable; read-only afterwards.
extern CAMERA_3A_RECORD_T g3ARecord;          // kind 1
extern AE_EXPOSURE_TABLES_T gExposureTables;  // kind 4
}  // namespace kvcam
