// The pattern of the drivers computed in software: an internal client of the
// sensor manager that posts kernel-style records into its own non-blocking
// pipe (from the polling thread or a request thread) and reads them back as
// Android events when the poll loop finds the pipe readable. Values cross the
// pipe in fixed point: word = value x 1000000.
#pragma once

#include <magcal/mag_lib_api.h>

#include "SensorBase.h"
#include "SensorEventReader.h"

class SoftwareSensor : public SensorBase {
 public:
  int readEvents(sensors_event_t* data, int count) override;
  int getFd() override { return mReader.getReadFd(); }
  bool pendingEvent() override { return mReader.pendingEvent(); }

  // value x 1000000 truncated, saturated to the int32 range (not-a-number: 0).
  static int32_t toFixedPoint(float value);
  static float fromFixedPoint(int32_t word) { return static_cast<float>(word) / 1e6f; }

 protected:
  enum class Record { Emit, Skip, Reject };

  explicit SoftwareSensor(size_t capacity = 128);

  // Turns one posted record into *out. Reject ends the read with -22 (a
  // record of an id the driver does not serve).
  virtual Record toEvent(const sensor_event& record, sensors_event_t* out) = 0;

  // An event's sample as the calibration libraries take it: the timestamp,
  // data[0..2] and the status.
  static sensorData sampleOf(const sensors_event_t& event);
  // Posts a data record: n values (at most 6) in fixed point.
  void postValues(int64_t timestamp, int sensorId, int8_t status, const float* values, int n);
  // Posts a flush request, answered when it is read back.
  void postFlush(int sensorId);
  void post(const sensor_event& record) { mReader.writeEvent(&record); }

 private:
  SensorEventCircularReader mReader;
};
