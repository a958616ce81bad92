// The sensors fused on the application processor (driver index 12):
// orientation, the rotation vectors, gravity, linear acceleration and the
// uncalibrated accelerometer, gyroscope and magnetometer. An internal client
// of the sensor manager (module 12): each enabled sensor draws the physical
// sensors it needs, whose samples go to the magnetometer library; after each
// sample the results of the enabled sensors are posted into the pipe.
//
// enable and batch call back into the manager: they run on request threads,
// serialised by the manager's request lock. setEvent runs on the polling
// thread; it reads only the entries' enabled flags and posts into the pipe.
#pragma once

#include <stdint.h>

#include <atomic>

#include "FusedSensors.h"
#include "SensorCalibration.h"
#include "SensorConnection.h"
#include "SoftwareSensor.h"

class ApFusionSensor : public SoftwareSensor {
 public:
  // The physical sensors, in the order an enable requests them.
  enum Physical { kGyro = 0, kAcc, kMag, kPhysicalCount };

  ApFusionSensor();
  ~ApFusionSensor() override;

  int setDelay(int32_t sensorId, int64_t ns) override;
  int enable(int32_t sensorId, int enabled) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;
  int setEvent(sensors_event_t* event) override;

  // The entry index of a sensor id, -1 when this driver does not serve it.
  static int HandleToIndex(int sensorId);
  // The arbitrated period and latency (tests and tools).
  int64_t period() const { return mPeriod; }
  int64_t latency() const { return mLatency; }
  int useCount(Physical sensor) const { return mUseCount[sensor]; }

 protected:
  Record toEvent(const sensor_event& record, sensors_event_t* out) override;

 private:
  struct Entry {
    std::atomic<bool> enabled{false};
    int64_t period = INT64_MAX;
    int64_t latency = 200000000;
    std::atomic<int> flushCount{0};
  };

  // Lowers the arbitrated values to the enabled entries' smallest, then
  // clamps them.
  void selectBestSampleLatency();
  void resetArbitration();
  int rebatch(Physical sensor);
  // One more user of a physical sensor: batched, and activated for the first.
  int acquire(Physical sensor);
  // One user less: deactivated after the last, else batched for the others.
  void release(Physical sensor);
  void disableEntry(int index);
  void postUncalibrated(int index, const sensors_event_t& sample);
  void postFused();
  int indexOrLog(int sensorId);

  Entry mEntries[kFusedSensorCount];
  int64_t mPeriod;
  int64_t mLatency;
  int mUseCount[kPhysicalCount] = {0, 0, 0};
  VendorInterface* mVendor;
  SensorCalibration* mCalibration;
  SensorConnection* mConnection;
};
