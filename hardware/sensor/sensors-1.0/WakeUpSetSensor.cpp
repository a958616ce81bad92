#include "WakeUpSetSensor.h"

#include <inttypes.h>
#include <string.h>

#include <utils/SystemClock.h>

#include "SensorManager.h"

#define LOG_TAG "WakeUpSet"
#include <log/log.h>

namespace {

constexpr int kWakeUpId = 100;
constexpr int kStepDetector = 17;
constexpr int kModule = 14;

}  // namespace

WakeUpSetSensor::WakeUpSetSensor() : mReader(128) {
  mReader.selectSensorEventFd(nullptr);
  mConnection = SensorManager::getInstance()->createSensorConnection(kModule);
}

WakeUpSetSensor::~WakeUpSetSensor() {
  SensorManager::getInstance()->removeSensorConnection(mConnection);
}

int WakeUpSetSensor::enable(int32_t sensorId, int enabled) {
  ALOGI("enable, handle:%d, en:%d\n", sensorId, enabled);
  if (sensorId == kWakeUpId)
    SensorManager::getInstance()->activate(mConnection, kStepDetector, enabled != 0);
  return 0;
}

int WakeUpSetSensor::batch(int sensorId, int, int64_t samplingPeriodNs,
                           int64_t maxBatchReportLatencyNs) {
  if (sensorId == kWakeUpId)
    SensorManager::getInstance()->batch(mConnection, kStepDetector, samplingPeriodNs,
                                        maxBatchReportLatencyNs);
  return 0;
}

int WakeUpSetSensor::setDelay(int32_t sensorId, int64_t ns) {
  ALOGI("setDelay: (handle=%d, ns=%" PRId64 ")", sensorId, ns);
  return 0;
}

int WakeUpSetSensor::setEvent(sensors_event_t* event) {
  if (event->sensor != kStepDetector) {
    ALOGE("setEvent: wrong event handle=%d\n", event->sensor);
    return 0;
  }
  sensor_event record;
  memset(&record, 0, sizeof record);
  record.timestamp = event->timestamp;
  record.handle = kWakeUpId;
  record.flush_action = DATA_ACTION;
  float step = event->data[0];
  // Saturating: a step detector reports 1.0, anything out of range is kept in range.
  record.word[0] = !(step == step) ? 0 : step >= 2147483647.0f ? INT32_MAX
                   : step <= -2147483648.0f              ? INT32_MIN
                                                           : static_cast<int32_t>(step);
  mReader.writeEvent(&record);
  return 0;
}

int WakeUpSetSensor::flush(int sensorId) {
  sensor_event record;
  memset(&record, 0, sizeof record);
  record.handle = static_cast<int8_t>(sensorId);
  record.flush_action = FLUSH_ACTION;
  mReader.writeEvent(&record);
  return 0;
}

int WakeUpSetSensor::readEvents(sensors_event_t* data, int count) {
  if (count < 1) return -22;
  mReader.fill();
  int emitted = 0;
  const sensor_event* record;
  while (count > 0 && mReader.readEvent(&record)) {
    if (record->handle == kWakeUpId) {
      sensors_event_t& e = data[emitted];
      memset(&e, 0, sizeof e);
      if (record->flush_action == FLUSH_ACTION) {
        e.type = SENSOR_TYPE_META_DATA;
        e.meta_data.what = META_DATA_FLUSH_COMPLETE;
        e.meta_data.sensor = kWakeUpId;
        e.timestamp = android::elapsedRealtimeNano();
      } else {
        e.version = sizeof(sensors_event_t);
        e.sensor = kWakeUpId;
        e.type = SENSOR_TYPE_STEP_DETECTOR;
        e.timestamp = android::elapsedRealtimeNano();
        e.data[0] = static_cast<float>(record->word[0]);
      }
      ++emitted;
      --count;
    }
    mReader.next();
  }
  return emitted;
}
