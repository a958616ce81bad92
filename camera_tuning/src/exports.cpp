// The plain exports the camera stack looks up after loading the library.
#include "camera_tuning/SensorInfo.h"
#include "sensor_config.h"

namespace {
typedef NSFeature::RAWSensorInfo<kvcam::kSensorId> Raw;
typedef NSFeature::YUVSensorInfo<kvcam::kSensorId> Yuv;
}  // namespace

extern "C" {

// Any sensorType other than EType_RAW, including out-of-range values, gets the YUV instantiation's
// getDefaultData. The result names a static member function, so it stays usable while the library
// is loaded.
KV_CAMERA_EXPORT NSFeature::GetDefaultDataFn getDefaultDataFunc(int sensorType) {
  return sensorType == NSFeature::SensorInfoBase::EType_RAW ? &Raw::getDefaultData
                                                            : &Yuv::getDefaultData;
}

#if KV_CAMERA_FLICKER_EXPORT
// Compiled only when KV_CAMERA_FLICKER_EXPORT is nonzero, so libraries built with 0 have no such
// symbol to look up. Every non-raw type maps to Yuv::getNullFlickerPara.
KV_CAMERA_EXPORT NSFeature::GetFlickerParaFn getFlickerParaFunc(int sensorType) {
  return sensorType == NSFeature::SensorInfoBase::EType_RAW ? &Raw::getFlickerPara
                                                            : &Yuv::getNullFlickerPara;
}
#endif

}  // extern "C"
