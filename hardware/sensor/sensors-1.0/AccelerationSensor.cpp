#include "AccelerationSensor.h"

namespace {

PhysicalSensorDesc makeAccelerometer() {
  PhysicalSensorDesc d = describeSensor("Accelerometer", "/dev/m_acc_misc",
                                        "/sys/class/sensor/m_acc_misc/", "acc", 128, 0,
                                        SENSOR_TYPE_ACCELEROMETER);
  d.bias = {"acc_bias.json", "acc_bias", 3};
  d.cali = {"acc_cali.json", "acc_cali", 3};
  return d;
}

const PhysicalSensorDesc kAccelerometer = makeAccelerometer();

}  // namespace

AccelerationSensor::AccelerationSensor() : PhysicalSensor(kAccelerometer) {
  mPendingEvent.acceleration.status = SENSOR_STATUS_ACCURACY_HIGH;
  // Without a device the steps still run: the divisor read and the cali write
  // fail with their messages, the stored calibration is read and logged.
  readDivisor("read dev err");
  handCalibrationToKernel();
}

bool AccelerationSensor::convertData(const sensor_event& record) {
  startDataEvent(record.timestamp);
  scaleWords(record, 3);
  mPendingEvent.acceleration.status = record.status;
  return true;
}
