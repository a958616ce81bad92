#include "HumiditySensor.h"

#include <inttypes.h>

#include <utils/SystemClock.h>

namespace {

PhysicalSensorDesc makeHumidity() {
  PhysicalSensorDesc d = describeSensor("HUMIDITY", "/dev/m_hmdy_misc",
                                        "/sys/class/sensor/m_hmdy_misc/", "hmdy", 32, 11,
                                        SENSOR_TYPE_RELATIVE_HUMIDITY);
  d.enableError = "no humidity enable control attr\r\n";
  d.enableErrorPriority = ANDROID_LOG_DEBUG;
  d.delayError = "no humidity setDelay control attr\r\n";
  d.batchError = "no humidity batch control attr\r\n";
  return d;
}

const PhysicalSensorDesc kHumidity = makeHumidity();

// Copies older than this are not sent.
constexpr int64_t kBackFillLimitNs = 449999999;
constexpr int kMaxBackFill = 99;

}  // namespace

HumiditySensor::HumiditySensor() : PhysicalSensor(kHumidity) {
  if (!mPath.hasDirectory()) return;  // no device: nothing more to read
  readDivisor("read dev err");
}

int HumiditySensor::backFillStamps(int64_t last, int64_t now, int64_t period, int64_t* stamps) {
  int count = 0;
  // Whole periods since the last event, in float. No period yet (0) gives
  // none rather than a division by zero, and a quotient beyond int range is
  // not converted.
  float periods = period > 0 ? static_cast<float>(now - last) / static_cast<float>(period) : 0;
  if (periods >= 1 && periods < kMaxBackFill + 1) {
    for (int c = static_cast<int>(periods); c >= 1; --c)
      if (period * c <= kBackFillLimitNs) stamps[count++] = now - period * c;
  }
  stamps[count++] = now;
  return count;
}

int HumiditySensor::enable(int32_t sensorId, int enabled) {
  log(ANDROID_LOG_INFO, "humidity enable: handle:%d, en:%d\r\n", sensorId, enabled);
  int r = writeActive(sensorId, enabled);
  mLastStamp = 0;
  return r;
}

int HumiditySensor::setDelay(int32_t sensorId, int64_t ns) {
  int r = PhysicalSensor::setDelay(sensorId, ns);
  mPeriod = ns;
  return r;
}

int HumiditySensor::batch(int sensorId, int flags, int64_t samplingPeriodNs,
                          int64_t maxBatchReportLatencyNs) {
  log(ANDROID_LOG_INFO,
      "humidity batch: handle:%d, flag:%d,samplingPeriodNs:%" PRId64
      " maxBatchReportLatencyNs:%" PRId64 "\r\n",
      sensorId, flags, samplingPeriodNs, maxBatchReportLatencyNs);
  if (flags & 1) return 0;
  if (writeAttribute("batch", attr::batchFlag(maxBatchReportLatencyNs)) < 0) {
    logRow(ANDROID_LOG_ERROR, mDesc.batchError);
    return -1;
  }
  return 0;
}

int HumiditySensor::flush(int sensorId) {
  // The humidity device has no flush: nothing is written and no answer comes.
  log(ANDROID_LOG_INFO, "handle=%d\n", sensorId);
  return -22;
}

int HumiditySensor::readEvents(sensors_event_t* data, int count) {
  if (count < 1) return -22;
  mReader.fill();
  int emitted = 0;
  const sensor_event* record;
  while (count > 0 && mReader.readEvent(&record)) {
    // Every record is a sample, whatever its action.
    startDataEvent(0);
    scaleWords(*record, 1);
    mReader.next();
    int64_t stamps[kMaxStamps];
    int n = backFillStamps(mLastStamp, android::elapsedRealtimeNano(), mPeriod, stamps);
    int64_t last = mLastStamp;
    for (int i = 0; i < n && count > 0; ++i) {
      mPendingEvent.timestamp = stamps[i];
      *data++ = mPendingEvent;
      --count;
      ++emitted;
      last = stamps[i];
    }
    mLastStamp = last;
  }
  return emitted;
}
