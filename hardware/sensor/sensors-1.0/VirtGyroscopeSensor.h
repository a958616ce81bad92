// The gyroscope of a handset without one (driver index 2 when the kernel names
// the gyroscope "virtual_gyro" or "NULL"): an internal client of the sensor
// manager (module 2) that draws the accelerometer and the magnetometer, hands
// their samples to the magnetometer library and posts the library's angular
// rates as gyroscope events (sensor id 3, Android type 4, rad/s).
//
// enable and batch call back into the manager: they run on request threads,
// serialised by the manager's request lock. setEvent runs on the polling
// thread and only posts into the pipe.
#pragma once

#include <stdint.h>

#include <atomic>

#include "SensorConnection.h"
#include "SoftwareSensor.h"
#include "VendorInterface.h"

class VirtGyroscopeSensor : public SoftwareSensor {
 public:
  static constexpr int kSensorId = 3;

  VirtGyroscopeSensor();
  ~VirtGyroscopeSensor() override;

  int setDelay(int32_t sensorId, int64_t ns) override;
  int enable(int32_t sensorId, int enabled) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;
  int setEvent(sensors_event_t* event) override;

 protected:
  Record toEvent(const sensor_event& record, sensors_event_t* out) override;

 private:
  // Batches the physical sensor (0 accelerometer, 1 magnetometer) at the
  // requested period, no faster than its floor, and activates it when this
  // driver has not yet; the manager's error when it cannot.
  int request(int sensorId, bool* active);
  void release(int sensorId, bool* active);
  // Forgets the requested rates and releases both inputs.
  void switchOff();
  bool checkId(const char* operation, int sensorId);

  int64_t mPeriod;
  int64_t mLatency;
  bool mAccActive = false;
  bool mMagActive = false;
  std::atomic<int> mFlushCount{0};
  VendorInterface* mVendor;
  SensorConnection* mConnection;
};
