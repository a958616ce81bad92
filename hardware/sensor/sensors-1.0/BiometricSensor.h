// The biometric device's driver (driver index 13): ekg (id 66) and two ppg
// channels (67, 68), each with the record status in data[4].
#pragma once

#include <atomic>

#include "PhysicalSensor.h"

class BiometricSensor : public PhysicalSensor {
 public:
  BiometricSensor();

  int enable(int32_t sensorId, int enabled) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;

 protected:
  bool processEvent(const sensor_event& record) override;
  bool convertData(const sensor_event&) override { return false; }

 private:
  std::atomic<int> mIdFlushCount[3] = {};
};
