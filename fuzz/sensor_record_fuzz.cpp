// Arbitrary 36-byte event records through one driver's conversion. Input:
// byte 0 picks the driver (the thirteen kernel-backed drivers in poll-context
// order, then the wake-up driver), byte 1 the divisor text its active
// attribute holds, byte 2 how many events each read may return (1 to 16);
// the rest is what the driver's misc device yields. The wake-up driver takes
// the records as the events and flush requests it is handed.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "AccelerationSensor.h"
#include "ActivitySensor.h"
#include "AmbiLightSensor.h"
#include "BiometricSensor.h"
#include "HumiditySensor.h"
#include "HwGyroscopeSensor.h"
#include "MagneticSensor.h"
#include "PedometerSensor.h"
#include "PressureSensor.h"
#include "ProximitySensor.h"
#include "ScpFusionSensor.h"
#include "SensorCalibration.h"
#include "SensorEventReader.h"
#include "SensorList.h"
#include "SensorManager.h"
#include "SensorSaved.h"
#include "SituationSensor.h"
#include "StepCounterSensor.h"
#include "VendorInterface.h"
#include "WakeUpSetSensor.h"
#include "ZyrInterface.h"
#include "handset_fuzz_support.h"
#include "sim/sensor_devices.h"

namespace {

using Factory = std::unique_ptr<SensorBase> (*)();

template <typename T>
std::unique_ptr<SensorBase> make() {
  return std::make_unique<T>();
}

// In the order of kv::sim::sensorDevices(); the wake-up driver last.
const Factory kDrivers[] = {
    make<AccelerationSensor>, make<MagneticSensor>,    make<HwGyroscopeSensor>,
    make<AmbiLightSensor>,    make<ProximitySensor>,   make<PressureSensor>,
    make<HumiditySensor>,     make<StepCounterSensor>, make<PedometerSensor>,
    make<ActivitySensor>,     make<SituationSensor>,   make<ScpFusionSensor>,
    make<BiometricSensor>,    make<WakeUpSetSensor>,
};
constexpr size_t kDriverCount = sizeof kDrivers / sizeof kDrivers[0];
static_assert(kDriverCount == kv::sim::kSensorDeviceCount + 1, "one driver per device");

// Null: the device's own divisor text.
const char* const kDivisorTexts[] = {nullptr, "0",          "-1", "",    "x",
                                     "1",     "2147483647", "-2147483648",
                                     "1,0,0,0,0,0,0,0,0,0", "3,1000000,7"};

constexpr size_t kRecordSize = sizeof(sensor_event);
constexpr size_t kMaxRead = 16;

// The device node (the records as a file) and the attribute files.
void stageDevice(const kv::sim::SensorDevice& device, const char* divisorText,
                 const uint8_t* records, size_t size) {
  writeHandsetFile(std::string("/dev/") + device.misc, records, size);
  const std::string directory = std::string("/sys/class/sensor/") + device.misc + "/";
  for (const char* suffix : kv::sim::kAttributeSuffixes) {
    const bool active = strcmp(suffix, "active") == 0;
    writeHandsetFile(directory + device.prefix + suffix,
                     active ? (divisorText ? divisorText : device.divisorText) : "");
  }
}

// Reads until the device is drained and nothing is pending; every read
// returns at most `count` events or -22.
void drain(SensorBase& driver, const kv::sim::SensorDevice& device, size_t records, int count) {
  const off_t end = static_cast<off_t>(
      readHandsetFile(std::string("/dev/") + device.misc).size());
  sensors_event_t events[kMaxRead];
  // Every read consumes at least one record while any is left, except the
  // humidity driver's back-filled events, which take one read each.
  for (size_t reads = 0; reads < 64 * (records + 2); ++reads) {
    memset(events, 0, sizeof events);
    int n = driver.readEvents(events, count);
    if (n < -22 || (n < 0 && n != -22) || n > count) __builtin_trap();
    for (int i = 0; i < n; ++i)
      if (events[i].version != 0 && events[i].version != static_cast<int>(sizeof(sensors_event_t)))
        __builtin_trap();
    if (!driver.pendingEvent() && n == 0 && lseek(driver.getFd(), 0, SEEK_CUR) >= end) return;
  }
  __builtin_trap();  // the driver never drained its device
}

// The wake-up driver: each record is an event of sensor id `handle` (data[0]
// from word[0]) handed to it, or with flush_action 1 a flush request.
void feedWakeUp(SensorBase& driver, const uint8_t* data, size_t size, int count) {
  sensors_event_t events[kMaxRead];
  for (size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
    sensor_event record;
    memcpy(&record, data + at, kRecordSize);
    if (record.flush_action == 1) {
      driver.flush(record.handle);
    } else {
      sensors_event_t event{};
      event.sensor = record.handle;
      event.timestamp = record.timestamp;
      memcpy(&event.data[0], &record.word[0], sizeof(float));
      driver.setEvent(&event);
    }
    for (int reads = 0; reads < 4 && driver.pendingEvent(); ++reads) driver.readEvents(events, count);
    int n = driver.readEvents(events, count);
    if (n < -22 || (n < 0 && n != -22) || n > count) __builtin_trap();
  }
}

void removeCalibrationFiles(const char* directory) {
  static const char* const kFiles[] = {"acc_bias.json", "acc_cali.json",  "mag_bias.json",
                                       "mag_cali.json", "gyro_bias.json", "gyro_cali.json",
                                       "gyro_temp.json", "als_cali.json", "ps_cali.json"};
  for (const char* file : kFiles) {
    removeHandsetFile(std::string(directory) + "/" + file);
    removeHandsetFile(std::string(directory) + "/" + file + SensorSaved::kTempSuffix);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHandset();
  if (size < 3) return 0;
  const size_t index = data[0] % kDriverCount;
  const char* divisorText = kDivisorTexts[data[1] % (sizeof kDivisorTexts / sizeof kDivisorTexts[0])];
  const int count = 1 + data[2] % kMaxRead;
  data += 3;
  size -= 3;

  if (index < kv::sim::kSensorDeviceCount) {
    const kv::sim::SensorDevice& device = kv::sim::sensorDevices()[index];
    stageDevice(device, divisorText, data, size);
    std::unique_ptr<SensorBase> driver = kDrivers[index]();
    drain(*driver, device, size / kRecordSize, count);
  } else {
    std::unique_ptr<SensorBase> driver = kDrivers[index]();
    feedWakeUp(*driver, data, size, count);
  }

  SensorCalibration::destroyInstance();
  VendorInterface::destroyInstance();
  ZyrInterface::destroyInstance();
  SensorManager::destroyInstance();
  SensorList::destroyInstance();
  removeCalibrationFiles(SensorSaved().directory());
  return 0;
}
