// Arbitrary bytes as the magnetometer driver's "maglibinfo" record: the
// calibration front-end binds (or refuses) the library it names, then serves
// the magnetometer driver's calls. Unbound, every call answers -1 and leaves
// the caller's record alone.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "SensorCalibration.h"
#include "SensorList.h"
#include "VendorInterface.h"
#include "ZyrInterface.h"
#include "handset_fuzz_support.h"

namespace {

constexpr char kLibInfo[] = "/sys/class/sensor/m_mag_misc/maglibinfo";

// Samples in µT as the magnetometer driver hands them on.
const float kSamples[][3] = {{20.0f, -5.0f, 40.0f}, {-30.0f, 12.5f, 8.0f}, {0.0f, 0.0f, 0.0f}};

void checkUnbound(int result, const sensorData& out, const sensorData& before) {
  if (result != -1 || memcmp(&out, &before, sizeof out) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHandset();
  writeHandsetFile(kLibInfo, data, size);

  SensorCalibration* calibration = SensorCalibration::getInstance();
  const bool bound = VendorInterface::getInstance()->isBound();
  calibration->magInitCalibration();
  calibration->magEnableCalibration(1);
  sensorData offset{};
  offset.data[0] = 1.5f;
  calibration->magSetCalibration(&offset);

  int64_t timestamp = 1000000000;
  for (const auto& sample : kSamples) {
    sensorData in{};
    in.timestamp = timestamp += 20000000;
    memcpy(in.data, sample, sizeof sample);
    in.status = 3;
    sensorData out;
    memset(&out, 0x5a, sizeof out);
    const sensorData before = out;
    int result = calibration->magRunCalibration(&in, &out);
    if (!bound) checkUnbound(result, out, before);
  }
  // The offset is copied out even when there is none (zeros).
  sensorData got{};
  if (calibration->magGetCalibration(&got) != -1 && !bound) __builtin_trap();
  calibration->magEnableCalibration(0);

  SensorCalibration::destroyInstance();
  VendorInterface::destroyInstance();
  ZyrInterface::destroyInstance();
  SensorList::destroyInstance();
  removeHandsetFile(kLibInfo);
  return 0;
}
