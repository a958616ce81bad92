/*
 * Provides the shared plumbing of software drivers. Values are scaled into saturated fixed point
 * and packed into zeroed kernel-style records that go into the reader's pipe. readEvents pulls the
 * records back through the subclass's toEvent, consuming each one in order whether it emits, skips
 * or rejects.
 */
#include "SoftwareSensor.h"

#include <math.h>
#include <string.h>

SoftwareSensor::SoftwareSensor(size_t capacity) : mReader(capacity) {
  mReader.selectSensorEventFd(nullptr);
}

// The comparisons are made in double, so the final cast is only reached in range; for example,
// 9.81 becomes 9810000, and 3000.0 (3e9 scaled) saturates at INT32_MAX.
int32_t SoftwareSensor::toFixedPoint(float value) {
  // A library value out of range must not become undefined behaviour.
  const double scaled = static_cast<double>(value) * 1e6;
  if (isnan(scaled)) return 0;
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

void SoftwareSensor::postValues(int64_t timestamp, int sensorId, int8_t status,
                                const float* values, int n) {
  sensor_event record;
  memset(&record, 0, sizeof record);
  record.timestamp = timestamp;
  record.handle = static_cast<int8_t>(sensorId);
  record.flush_action = DATA_ACTION;
  record.status = status;
  // Words beyond n stay zero from the memset, and at most six are filled whatever n is.
  for (int i = 0; i < n && i < 6; ++i) record.word[i] = toFixedPoint(values[i]);
  post(record);
}

sensorData SoftwareSensor::sampleOf(const sensors_event_t& event) {
  sensorData s;
  memset(&s, 0, sizeof s);
  s.timestamp = event.timestamp;
  memcpy(s.data, event.data, 3 * sizeof(float));
  s.status = event.acceleration.status;
  return s;
}

void SoftwareSensor::postFlush(int sensorId) {
  sensor_event record;
  memset(&record, 0, sizeof record);
  record.handle = static_cast<int8_t>(sensorId);
  record.flush_action = FLUSH_ACTION;
  post(record);
}

int SoftwareSensor::readEvents(sensors_event_t* data, int count) {
  if (count < 1) return -22;
  mReader.fill();
  int emitted = 0;
  const sensor_event* record;
  while (count > 0 && mReader.readEvent(&record)) {
    const Record result = toEvent(*record, &data[emitted]);
    // The record is consumed before its result is examined, so a read after a reject starts with
    // the following record.
    mReader.next();
    if (result == Record::Reject) return -22;
    if (result == Record::Emit) {
      ++emitted;
      --count;
    }
  }
  return emitted;
}
