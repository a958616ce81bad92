/*
 * Builds the proximity driver on the shared PhysicalSensor path. A static descriptor names its
 * device, attribute directory, calibration file and flush log. When the device directory exists,
 * the constructor hands the stored calibration to the kernel. Calibration records that come back
 * from the kernel are saved, not reported. Data records become a single distance value.
 */
#include "ProximitySensor.h"

#include <utils/SystemClock.h>

namespace {

PhysicalSensorDesc makeProximity() {
  PhysicalSensorDesc d = describeSensor("Proximity", "/dev/m_ps_misc",
                                        "/sys/class/sensor/m_ps_misc/", "ps", 32, 7,
                                        SENSOR_TYPE_PROXIMITY);
  d.flushLog = "flush\n";
  d.cali = {"ps_cali.json", "ps_cali", 2};
  return d;
}

const PhysicalSensorDesc kProximity = makeProximity();

}  // namespace

ProximitySensor::ProximitySensor() : PhysicalSensor(kProximity) {
  if (!mPath.hasDirectory()) return;  // no device: nothing more to read
  handCalibrationToKernel();
}

int ProximitySensor::enable(int32_t sensorId, int enabled) {
  int r = PhysicalSensor::enable(sensorId, enabled);
  mDistance = -1;
  return r;
}

bool ProximitySensor::processEvent(const sensor_event& record) {
  if (record.flush_action != CALIBRATE_ACTION) return PhysicalSensor::processEvent(record);
  // A calibration record is stored as two int32 values under ps_cali in ps_cali.json and returns
  // false, so it produces no event.
  int32_t cali[2] = {record.word[0], record.word[1]};
  mSaved.saveCalibrationInt32("ps_cali.json", "ps_cali", cali, 2);
  log(ANDROID_LOG_INFO, "write [high, low]: [%d, %d]\n", cali[0], cali[1]);
  return false;
}

bool ProximitySensor::convertData(const sensor_event& record) {
  log(ANDROID_LOG_INFO, "distance = %d\n", record.word[0]);
  // 1 is near (0.0), 2 is far (1.0); 0 reports nothing.
  mDistance = static_cast<float>(record.word[0]) - 1;
  // exchange(-1) takes the distance and clears it in one step, so one value goes out only once.
  // Example: a kernel word of 0 gives -1 here and the method returns false.
  float distance = mDistance.exchange(-1);
  if (distance < 0) return false;
  startDataEvent(android::elapsedRealtimeNano());
  mPendingEvent.data[0] = distance;
  return true;
}
