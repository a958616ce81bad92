/*
 * Turns pedometer records into four-value events; the base pattern handles control, flush and the
 * other records, and no divisor is read.
 */
#include "PedometerSensor.h"

namespace {

const PhysicalSensorDesc kPedometer =
    describeSensor("Pedometer", "/dev/m_pedo_misc", "/sys/class/sensor/m_pedo_misc/", "pedo", 128,
                   54, 65536 + 54 + 1);

}  // namespace

PedometerSensor::PedometerSensor() : PhysicalSensor(kPedometer) {}

bool PedometerSensor::convertData(const sensor_event& record) {
  startDataEvent(record.timestamp);
  mPendingEvent.data[0] = static_cast<float>(record.word[0]) / 1000;
  // The factor scales by 1/1024: a word of 2048 becomes 2.0.
  mPendingEvent.data[1] = static_cast<float>(record.word[1]) * 0.0009765625f;
  mPendingEvent.data[2] = static_cast<float>(record.word[2]);
  mPendingEvent.data[3] = static_cast<float>(record.word[3]) / 1000;
  return true;
}
