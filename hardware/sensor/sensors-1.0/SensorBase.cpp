/*
 * Gives the default SensorBase behaviour: setDelay and setEvent only log and return 0,
 * pendingEvent reports nothing pending, and timestamps come from the elapsed-realtime clock.
 */
#include "SensorBase.h"

#include <inttypes.h>
#include <string.h>
#include <utils/SystemClock.h>

#define LOG_TAG "SensorBase"
#include <log/log.h>

SensorBase::~SensorBase() {}

int SensorBase::setDelay(int32_t sensorId, int64_t ns) {
  ALOGD("handle=%d,ns=%" PRId64 "\n", sensorId, ns);
  return 0;
}

int SensorBase::setEvent(sensors_event_t* event) {
  ALOGD("handle=%d x=%f, y=%f, z=%f\n", event->sensor, event->data[0], event->data[1],
        event->data[2]);
  return 0;
}

bool SensorBase::pendingEvent() { return false; }

int64_t SensorBase::getTimestamp() { return android::elapsedRealtimeNano(); }

sensors_event_t SensorBase::flushCompleteEvent(int sensorId) {
  sensors_event_t e;
  // Zeroing first leaves every field not set below at 0 in the returned flush-complete event.
  memset(&e, 0, sizeof e);
  e.type = SENSOR_TYPE_META_DATA;
  e.meta_data.what = META_DATA_FLUSH_COMPLETE;
  e.meta_data.sensor = sensorId;
  e.timestamp = android::elapsedRealtimeNano();
  return e;
}
