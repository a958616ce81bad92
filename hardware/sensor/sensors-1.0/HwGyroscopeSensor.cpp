/*
 * Describes the hardware gyroscope to the shared PhysicalSensor code, with its bias, calibration
 * and temperature files and their value counts, and turns each of its records into a three-value
 * event that carries the record's own status.
 */
#include "HwGyroscopeSensor.h"

namespace {

PhysicalSensorDesc makeGyroscope() {
  PhysicalSensorDesc d = describeSensor("Gyroscope", "/dev/m_gyro_misc",
                                        "/sys/class/sensor/m_gyro_misc/", "gyro", 128, 3,
                                        SENSOR_TYPE_GYROSCOPE);
  d.flushPathLog = "flush path:%s\r\n";
  d.bias = {"gyro_bias.json", "gyro_bias", 3};
  d.cali = {"gyro_cali.json", "gyro_cali", 3};
  d.temp = {"gyro_temp.json", "gyro_temp", 6};
  return d;
}

const PhysicalSensorDesc kGyroscope = makeGyroscope();

}  // namespace

HwGyroscopeSensor::HwGyroscopeSensor() : PhysicalSensor(kGyroscope) {
  // Accuracy starts high and is replaced by each record's status in convertData.
  mPendingEvent.gyro.status = SENSOR_STATUS_ACCURACY_HIGH;
  readDivisor("read dev err");
  handCalibrationToKernel();
}

bool HwGyroscopeSensor::convertData(const sensor_event& record) {
  startDataEvent(record.timestamp);
  scaleWords(record, 3);
  mPendingEvent.gyro.status = record.status;
  return true;
}
