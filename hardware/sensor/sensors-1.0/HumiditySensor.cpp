#include "HumiditySensor.h"

#include <inttypes.h>

#include <climits>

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

int HumiditySensor::periodsSince(int64_t last, int64_t now, int64_t period) {
  if (period <= 0) return 0;
  float n = static_cast<float>(now - last) / static_cast<float>(period);
  if (!(n < static_cast<float>(INT_MAX))) return INT_MAX;
  return n < 0 ? 0 : static_cast<int>(n);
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
    const int64_t now = android::elapsedRealtimeNano();
    const int64_t period = mPeriod;
    int64_t last = mLastStamp;
    const int n = periodsSince(last, now, period);
    auto emit = [&](int64_t stamp) {
      mPendingEvent.timestamp = stamp;
      *data++ = mPendingEvent;
      --count;
      ++emitted;
      last = stamp;
    };
    if (n >= 1 && n <= kMaxBackFill) {
      for (int c = n; c >= 1 && count > 0; --c)
        if (period * c <= kBackFillLimitNs) emit(now - period * c);
    }
    if (count > 0) emit(now);
    mLastStamp = last;
  }
  return emitted;
}
