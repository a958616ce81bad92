// The humidity driver (driver index 6, sensor id 11, Android type 12). Every
// record is a sample; a sample that comes late is preceded by copies stamped
// at the period the framework asked for (back-filling), so that the framework
// sees an even stream.
#pragma once

#include <atomic>

#include "PhysicalSensor.h"

class HumiditySensor : public PhysicalSensor {
 public:
  HumiditySensor();

  int readEvents(sensors_event_t* data, int count) override;
  int enable(int32_t sensorId, int enabled) override;
  int setDelay(int32_t sensorId, int64_t ns) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;

  // The most events one record can give: 99 copies and the sample itself.
  static constexpr int kMaxStamps = 100;
  // The stamps of the events a sample taken `now` gives when the last event
  // was stamped `last` (0: none since enable) and the period is `period`:
  // oldest first, the last one `now`. Returns how many (at least 1).
  static int backFillStamps(int64_t last, int64_t now, int64_t period, int64_t* stamps);

 protected:
  bool convertData(const sensor_event&) override { return false; }

 private:
  // Written by request threads, read by the polling thread.
  std::atomic<int64_t> mPeriod{0};    // the delay last given to setDelay
  std::atomic<int64_t> mLastStamp{0};  // the stamp of the last event; 0 after enable
};
