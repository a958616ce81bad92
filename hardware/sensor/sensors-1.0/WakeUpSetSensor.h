// The wake-up copy of the step detector (driver index 14, sensor id 100,
// Android type 18): an internal client of the sensor manager that receives
// the step detector's events and re-publishes them through its own pipe.
#pragma once

#include "SensorBase.h"
#include "SensorConnection.h"
#include "SensorEventReader.h"

class WakeUpSetSensor : public SensorBase {
 public:
  WakeUpSetSensor();
  ~WakeUpSetSensor() override;

  int readEvents(sensors_event_t* data, int count) override;
  int getFd() override { return mReader.getReadFd(); }
  bool pendingEvent() override { return mReader.pendingEvent(); }
  int setDelay(int32_t sensorId, int64_t ns) override;
  int enable(int32_t sensorId, int enabled) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;
  int setEvent(sensors_event_t* event) override;

 private:
  SensorEventCircularReader mReader;
  SensorConnection* mConnection = nullptr;
};
