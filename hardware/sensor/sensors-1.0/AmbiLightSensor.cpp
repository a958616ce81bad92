/*
 * Drives the ambient light device, which reports two ids through one device: lux (id 4) and the
 * raw channels (id 69). Calibration records are saved instead of being converted. Data records are
 * stamped with the local clock. Flush answers are accepted for those two ids only.
 */
#include "AmbiLightSensor.h"

#include <utils/SystemClock.h>

namespace {

PhysicalSensorDesc makeLight() {
  PhysicalSensorDesc d = describeSensor("Light", "/dev/m_als_misc", "/sys/class/sensor/m_als_misc/",
                                        "als", 32, 4, SENSOR_TYPE_LIGHT);
  d.activeFormat = ActiveFormat::Pair8;
  d.delayFormat = DelayFormat::LogOnly;
  d.batchErrorPriority = ANDROID_LOG_DEBUG;
  d.flushLog = "flush\n";
  d.flushError = "no als flush control attr\r\n";
  d.cali = {"als_cali.json", "als_cali", 1};
  return d;
}

const PhysicalSensorDesc kLight = makeLight();
constexpr int kLux = 4;
constexpr int kChannels = 69;

}  // namespace

AmbiLightSensor::AmbiLightSensor() : PhysicalSensor(kLight) {
  // When the path has no directory, the stored calibration is not handed to the kernel.
  if (!mPath.hasDirectory()) return;  // no device: nothing more to read
  handCalibrationToKernel();
}

bool AmbiLightSensor::processEvent(const sensor_event& record) {
  // Only calibration records are handled here. A lux calibration record saves its first word as
  // the stored calibration. A calibration record for any other id is ignored.
  if (record.flush_action != CALIBRATE_ACTION) return PhysicalSensor::processEvent(record);
  if (record.handle == kLux) {
    int32_t cali = record.word[0];
    mSaved.saveCalibrationInt32("als_cali.json", "als_cali", &cali, 1);
    log(ANDROID_LOG_INFO, "write alsCali: [%d]\n", cali);
  }
  return false;
}

bool AmbiLightSensor::convertData(const sensor_event& record) {
  // The record's own timestamp is not used: both ids take elapsedRealtimeNano at conversion time.
  const int64_t now = android::elapsedRealtimeNano();
  if (record.handle == kLux) {
    startDataEvent(now);
    mPendingEvent.data[0] = static_cast<float>(record.word[0]);
    return true;
  }
  if (record.handle == kChannels) {
    startDataEvent(now);
    mPendingEvent.sensor = kChannels;
    // The description's id is 4, so raw-channel events overwrite both the id and the type: 65536 +
    // 69 + 1 = 65606.
    mPendingEvent.type = 65536 + kChannels + 1;
    for (int i = 0; i < 4; ++i) mPendingEvent.data[i] = static_cast<float>(record.word[i]);
    return true;
  }
  return false;
}

bool AmbiLightSensor::flushAnswer(const sensor_event& record) {
  if (record.handle != kLux && record.handle != kChannels) return false;
  setFlushAnswer(record.handle);
  // Both ids share the one mFlushCount.
  log(ANDROID_LOG_INFO, "flush complete, flushCnt:%d\n", --mFlushCount);
  return true;
}
