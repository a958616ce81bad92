// What one library of the template knows about its sensor, from the compile
// definitions its build gives it:
//   KV_CAMERA_SENSOR_ID       the sensor ID (template argument of the classes)
//   KV_CAMERA_SENSOR          the sensor name as a bare token (gc5005submipiraw)
//   KV_CAMERA_FLICKER_EXPORT  1 when the library exports getFlickerParaFunc
#pragma once

#include <stdint.h>

#include "camera_tuning/camera_tuning_types.h"

#if !defined(KV_CAMERA_SENSOR_ID) || !defined(KV_CAMERA_SENSOR) || \
    !defined(KV_CAMERA_FLICKER_EXPORT)
#error "a camera tuning library is built with its sensor ID, sensor name and flicker export"
#endif

#define KV_CAMERA_CAT2(a, b) a##b
#define KV_CAMERA_CAT(a, b) KV_CAMERA_CAT2(a, b)
#define KV_CAMERA_STR2(a) #a
#define KV_CAMERA_STR(a) KV_CAMERA_STR2(a)

// Log tag of the library.
#define KV_CAMERA_SENSOR_TAG KV_CAMERA_STR(KV_CAMERA_SENSOR)

// The per-scenario accessors carry the sensor name in their own name:
// getAENVRAM_gc5005submipiraw<(CAM_SCENARIO_T)2>().
#define KV_CAMERA_AE_ACCESSOR KV_CAMERA_CAT(getAENVRAM_, KV_CAMERA_SENSOR)
#define KV_CAMERA_AWB_ACCESSOR KV_CAMERA_CAT(getAWBNVRAM_, KV_CAMERA_SENSOR)

// The library's exports; everything else stays hidden.
#define KV_CAMERA_EXPORT __attribute__((visibility("default")))

namespace kvcam {
constexpr uint32_t kSensorId = KV_CAMERA_SENSOR_ID;
}
