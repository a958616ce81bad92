// The sensor-info classes behind a camera tuning library. Each library is this
// template instantiated for one sensor ID; the camera stack reaches it only
// through the plain exports getDefaultDataFunc / getFlickerParaFunc, which hand
// out the static members below.
#pragma once

#include <stdint.h>

#include "camera_tuning/camera_tuning_types.h"

namespace NSFeature {

class FeatureInfoProvider;

// Signatures of the functions the exports hand out.
typedef uint32_t (*GetDefaultDataFn)(CAMERA_DATA_TYPE_ENUM kind, void* buffer, unsigned int size);
typedef uint32_t (*GetFlickerParaFn)(int mode, int binRatio, void* out);

class SensorInfoBase {
 public:
  // Sensor types; data is served for the raw type only.
  enum EType {
    EType_RAW = 0,
    EType_YUV = 1,
  };

  virtual ~SensorInfoBase() {}
  virtual uint32_t GetFeatureProvider(FeatureInfoProvider& provider) = 0;
  virtual EType GetType() const = 0;
  virtual uint32_t GetID() const = 0;
  virtual const char* getDrvName() const = 0;
  virtual const char* getDrvMacroName() const = 0;
};

template <SensorInfoBase::EType Type, uint32_t ID>
class SensorInfo : public SensorInfoBase {
 public:
  SensorInfo(const char* drvName, const char* drvMacroName)
      : mDrvName(drvName), mDrvMacroName(drvMacroName) {}

  uint32_t GetFeatureProvider(FeatureInfoProvider&) override { return 0; }
  EType GetType() const override { return Type; }
  uint32_t GetID() const override { return ID; }
  const char* getDrvName() const override { return mDrvName; }
  const char* getDrvMacroName() const override { return mDrvMacroName; }

 private:
  const char* mDrvName;
  const char* mDrvMacroName;
};

// The raw-sensor implementation: serves the tuning records and the flicker
// parameters. One instance per library.
template <uint32_t ID>
class RAWSensorInfo : public SensorInfo<SensorInfoBase::EType_RAW, ID> {
 public:
  ~RAWSensorInfo() override {}

  static RAWSensorInfo* getInstance();

  // Handed out by getDefaultDataFunc(0) / getFlickerParaFunc(0).
  static uint32_t getDefaultData(CAMERA_DATA_TYPE_ENUM kind, void* buffer, unsigned int size);
  static uint32_t getFlickerPara(int mode, int binRatio, void* out);

  // 0: copied (or nothing to copy), 1: refused.
  virtual uint32_t impGetDefaultData(CAMERA_DATA_TYPE_ENUM kind, void* buffer,
                                     unsigned int size) const;
  // 0: written, -1: no parameters for the pair.
  virtual uint32_t impGetFlickerPara(int mode, int binRatio, void* out) const;

 private:
  RAWSensorInfo() : SensorInfo<SensorInfoBase::EType_RAW, ID>(nullptr, nullptr) {}
  RAWSensorInfo(const RAWSensorInfo&) = delete;
  RAWSensorInfo& operator=(const RAWSensorInfo&) = delete;
};

// Stubs handed out for any sensor type other than raw: they touch nothing.
template <uint32_t ID>
class YUVSensorInfo {
 public:
  static uint32_t getDefaultData(CAMERA_DATA_TYPE_ENUM, void*, unsigned int) { return 0xFFFFFFFFu; }
  static uint32_t getNullFlickerPara(int, int, void*) { return 0xFFFFFFFFu; }
};

}  // namespace NSFeature
