/*
 * Drives the magnetometer: the base pattern reads kernel field records, which are scaled by the
 * divisor and passed through the magnetometer calibration library, whose output becomes the
 * emitted event. At construction the stored bias goes both to the kernel and to the library. When
 * the library's accuracy changes, its current offset is saved to the same bias file that kernel
 * bias records also write.
 */
#include "MagneticSensor.h"

#include <string.h>

#include <android/log.h>

#include "SensorCalibration.h"
#include "SensorManager.h"

namespace {

PhysicalSensorDesc makeMagnetometer() {
  PhysicalSensorDesc d = describeSensor("Magnetic", "/dev/m_mag_misc",
                                        "/sys/class/sensor/m_mag_misc/", "mag", 128, 1,
                                        SENSOR_TYPE_MAGNETIC_FIELD);
  d.enableError = "no magntic enable attr\r\n";
  d.delayError = "no MAG setDelay control attr\r\n";
  d.batchError = "no enable attr\r\n";
  d.flushError = "no handle: %d flush control attr\n";
  d.delayLog = "setDelay: (handle=%d, ms=%" PRId64 ")";
  d.bias = {"mag_bias.json", "mag_bias", 3};
  d.cali = {"mag_cali.json", "mag_cali", 6};
  d.caliWriteLabel = "write cali parameter";
  return d;
}

const PhysicalSensorDesc kMagnetometer = makeMagnetometer();

constexpr int kMagneticModule = 1;

}  // namespace

MagneticSensor::MagneticSensor() : PhysicalSensor(kMagnetometer) {
  mPendingEvent.magnetic.status = SENSOR_STATUS_ACCURACY_HIGH;
  mConnection = SensorManager::getInstance()->createSensorConnection(kMagneticModule);
  // The divisor must be read before the calibration is handed over, since the stored bias is
  // multiplied by it for the kernel.
  readDivisor("read dev err");
  float bias[3];
  handCalibrationToKernel(bias);
  // The stored bias goes to the library too.
  SensorCalibration* calibration = SensorCalibration::getInstance();
  calibration->magInitCalibration();
  sensorData initial;
  memset(&initial, 0, sizeof initial);
  memcpy(initial.data, bias, sizeof bias);
  calibration->magSetCalibration(&initial);
}

MagneticSensor::~MagneticSensor() {
  SensorManager::getInstance()->removeSensorConnection(mConnection);
}

int MagneticSensor::enable(int32_t sensorId, int enabled) {
  int r = PhysicalSensor::enable(sensorId, enabled);
  // The library is enabled or disabled only when the kernel attribute write succeeded; a failed
  // write leaves the library as it was.
  if (r == 0) SensorCalibration::getInstance()->magEnableCalibration(enabled);
  return r;
}

bool MagneticSensor::convertData(const sensor_event& record) {
  startDataEvent(record.timestamp);
  scaleWords(record, 3);

  sensorData in, out;
  memset(&in, 0, sizeof in);
  memset(&out, 0, sizeof out);
  in.timestamp = record.timestamp;
  memcpy(in.data, mPendingEvent.data, 3 * sizeof(float));
  in.status = record.status;
  SensorCalibration* calibration = SensorCalibration::getInstance();
  calibration->magRunCalibration(&in, &out);
  // The calibrated field and its accuracy; zeros while no library is bound.
  memcpy(mPendingEvent.data, out.data, 3 * sizeof(float));
  mPendingEvent.magnetic.status = out.status;

  // mLastStatus starts at 0, so the first record with a nonzero accuracy already saves the offset;
  // records repeating the same accuracy save nothing.
  if (out.status != mLastStatus) {
    sensorData offset;
    memset(&offset, 0, sizeof offset);
    calibration->magGetCalibration(&offset);
    mSaved.saveCalibrationFloat("mag_bias.json", "mag_bias", offset.data, 3);
    log(ANDROID_LOG_INFO, "write bias: [%f, %f, %f]\n", offset.data[0], offset.data[1],
        offset.data[2]);
    mLastStatus = out.status;
  }
  return true;
}
