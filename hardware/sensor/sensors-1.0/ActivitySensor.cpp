/*
 * Describes the activity device (sensor id 56) and turns each of its data records into one event
 * of twelve floats.
 */
#include "ActivitySensor.h"

#include <string.h>

namespace {

PhysicalSensorDesc makeActivity() {
  PhysicalSensorDesc d = describeSensor("Activity", "/dev/m_act_misc",
                                        "/sys/class/sensor/m_act_misc/", "act", 128, 56,
                                        65536 + 56 + 1);
  d.flushPathLog = "flush path:%s \r\n";
  return d;
}

const PhysicalSensorDesc kActivity = makeActivity();

}  // namespace

ActivitySensor::ActivitySensor() : PhysicalSensor(kActivity) {}

bool ActivitySensor::convertData(const sensor_event& record) {
  startDataEvent(record.timestamp);
  // The twelve bytes at record offsets 12..23: word[0..2], byte by byte.
  int8_t bytes[12];
  memcpy(bytes, record.word, sizeof bytes);
  // Each byte is read as signed, so a byte 0xFF becomes -1.0, not 255.0.
  for (int i = 0; i < 12; ++i) mPendingEvent.data[i] = static_cast<float>(bytes[i]);
  return true;
}
