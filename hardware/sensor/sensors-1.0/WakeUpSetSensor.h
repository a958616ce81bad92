// The wake-up copy of the step detector (driver index 14, sensor id 100,
// Android type 18): an internal client of the sensor manager that receives
// the step detector's events and re-publishes them through its own pipe.
#pragma once

#include "SensorConnection.h"
#include "SoftwareSensor.h"

class WakeUpSetSensor : public SoftwareSensor {
 public:
  WakeUpSetSensor();
  ~WakeUpSetSensor() override;

  int setDelay(int32_t sensorId, int64_t ns) override;
  int enable(int32_t sensorId, int enabled) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;
  int setEvent(sensors_event_t* event) override;

 protected:
  Record toEvent(const sensor_event& record, sensors_event_t* out) override;

 private:
  SensorConnection* mConnection = nullptr;
};
