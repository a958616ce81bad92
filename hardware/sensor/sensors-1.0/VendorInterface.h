// The magnetometer calibration library that the kernel's magnetometer driver
// names in "maglibinfo", bound at run time through its MAG_LIB_API_INTERFACE
// table. Unbound (no record, library or symbol), every call answers -1 and
// leaves the caller's records as they were.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "SensorAlgoInterface.h"

// The 72-byte record of "/sys/class/sensor/m_mag_misc/maglibinfo".
struct LibInfo {
  char name[64];  // library base name, NUL-terminated, at most 57 characters
  int32_t layout;
  int32_t deviceId;
};
static_assert(sizeof(LibInfo) == 72, "maglibinfo record is 72 bytes");
static_assert(offsetof(LibInfo, layout) == 64, "maglibinfo layout");
static_assert(offsetof(LibInfo, deviceId) == 68, "maglibinfo layout");

class VendorInterface : public SensorAlgoInterface {
 public:
  static constexpr size_t kMaxNameLength = 57;

  static VendorInterface* getInstance();
  // Deletes the singleton, unloading the library (module close).
  static void destroyInstance();

  ~VendorInterface() override;

  bool isBound() const { return mLibInterface != nullptr; }

  int magInitLib();
  int magEnableLib(int en);
  int getMagOffset(float* offset);
  int setMagOffset(float* offset);
  int magCalibration(sensorData* in, sensorData* out);
  int getVirtualGyro(sensorData* out);

  int setGyroData(sensorData* sample) override;
  int setAccData(sensorData* sample) override;
  int setMagData(sensorData* sample) override;
  int getGravity(sensorData* out) override;
  int getRotationVector(sensorData* out) override;
  int getOrientation(sensorData* out) override;
  int getLinearaccel(sensorData* out) override;
  int getGameRotationVector(sensorData* out) override;
  int getGeoMagnetic(sensorData* out) override;

 private:
  VendorInterface();
  VendorInterface(const VendorInterface&) = delete;
  VendorInterface& operator=(const VendorInterface&) = delete;

  // Reads the kernel's record; false (logged) when there is none usable.
  bool readLibInfo(LibInfo* info);
  void bind();
  using Getter = int (*MagLibApiInterface::*)(sensorData*);
  using Setter = int (*MagLibApiInterface::*)(const libSensorData*);
  // A getter entry with a zeroed record; out gets the timestamp, `values`
  // data values and the status. -1 when unbound or the entry is absent.
  int callGetter(Getter entry, sensorData* out, int values);
  // A sample entry, with the sample as a libSensorData.
  int callSetter(Setter entry, const sensorData* sample);

  void* mLibHandle = nullptr;
  const MagLibApiInterface* mLibInterface = nullptr;

  static VendorInterface* VendorInterfaceInstance;
};
