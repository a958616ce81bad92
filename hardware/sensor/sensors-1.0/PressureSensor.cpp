/*
 * Reports pressure as word[0] divided by the divisor read at construction.
 */
#include "PressureSensor.h"

namespace {

const PhysicalSensorDesc kPressure =
    describeSensor("Pressure", "/dev/m_baro_misc", "/sys/class/sensor/m_baro_misc/", "baro", 32, 5,
                   SENSOR_TYPE_PRESSURE);

}  // namespace

PressureSensor::PressureSensor() : PhysicalSensor(kPressure) {
  // Without a device the divisor stays 1, so data[0] is the raw word.
  if (!mPath.hasDirectory()) return;  // no device: nothing more to read
  readDivisor("read dev err");
}

bool PressureSensor::convertData(const sensor_event& record) {
  startDataEvent(record.timestamp);
  scaleWords(record, 1);
  return true;
}
