/*
 * Exposes id 100 as a step-detector sensor backed by the physical step detector (id 17). enable
 * and batch on id 100 are forwarded to the manager for sensor 17 on this driver's own connection
 * (module 14). Each step event the manager hands back is reposted into the pipe as an id-100
 * record. toEvent reads these records back as step-detector events or flush completions.
 */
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

WakeUpSetSensor::WakeUpSetSensor() : SoftwareSensor(128) {
  mConnection = SensorManager::getInstance()->createSensorConnection(kModule);
}

WakeUpSetSensor::~WakeUpSetSensor() {
  SensorManager::getInstance()->removeSensorConnection(mConnection);
}

int WakeUpSetSensor::enable(int32_t sensorId, int enabled) {
  ALOGI("enable, handle:%d, en:%d\n", sensorId, enabled);
  // Other ids are ignored; the call reports 0 whatever the manager answers.
  if (sensorId == kWakeUpId)
    SensorManager::getInstance()->activate(mConnection, kStepDetector, enabled != 0);
  return 0;
}

int WakeUpSetSensor::batch(int sensorId, int, int64_t samplingPeriodNs,
                           int64_t maxBatchReportLatencyNs) {
  // Only id 100 is forwarded; the rates reach sensor 17 unchanged, with no floor or ceiling
  // applied.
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
  // Events of any sensor other than 17 are logged and dropped without posting.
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
  post(record);
  return 0;
}

int WakeUpSetSensor::flush(int sensorId) {
  // Any id is posted, but toEvent skips records whose id is not 100, so only flushes of id 100 get
  // a completion.
  postFlush(sensorId);
  return 0;
}

SoftwareSensor::Record WakeUpSetSensor::toEvent(const sensor_event& record, sensors_event_t* out) {
  if (record.handle != kWakeUpId) return Record::Skip;
  if (record.flush_action == FLUSH_ACTION) {
    *out = flushCompleteEvent(kWakeUpId);
    return Record::Emit;
  }
  memset(out, 0, sizeof *out);
  out->version = sizeof(sensors_event_t);
  out->sensor = kWakeUpId;
  out->type = SENSOR_TYPE_STEP_DETECTOR;
  // The event time is taken when the record is read out, not from the record's timestamp.
  out->timestamp = android::elapsedRealtimeNano();
  // The word holds the raw integer, not fixed point, so a step of 1.0 was stored as word 1 and
  // comes back as 1.0.
  out->data[0] = static_cast<float>(record.word[0]);
  return Record::Emit;
}
