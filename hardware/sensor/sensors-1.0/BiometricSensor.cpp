/*
 * Drives the biometric device, which serves three ids through one device: ekg (66) with two
 * values, and two ppg channels (67, 68) with four values each. enable and flush refuse any other
 * id. Each channel keeps its own flush count. processEvent builds data events and flush answers
 * itself instead of deferring to the base class.
 */
#include "BiometricSensor.h"

namespace {

PhysicalSensorDesc makeBiometric() {
  PhysicalSensorDesc d = describeSensor("BIOMETRIC", "/dev/m_bio_misc",
                                        "/sys/class/sensor/m_bio_misc/", "bio", 128, 66,
                                        65536 + 66 + 1);
  d.activeFormat = ActiveFormat::Spaced8;
  d.delayFormat = DelayFormat::Pair;
  // The enable error message is turned off.
  d.enableError = nullptr;  // an enable that cannot open the attribute says nothing
  d.flushPathLog = "flush path:%s\r\n";
  return d;
}

const PhysicalSensorDesc kBiometric = makeBiometric();

struct Channel {
  int id;
  int values;
  const char* flushLog;
};
// Indexed by channelOf, so the order must follow ids 66, 67, 68.
const Channel kChannels[] = {
    {66, 2, "ekg flush complete, mFlushCnt:%d\n"},
    {67, 4, "ppg1 flush complete, mFlushCnt:%d\n"},
    {68, 4, "ppg2 flush complete, mFlushCnt:%d\n"},
};

// The channel index of an id, -1 when the device does not serve it.
int channelOf(int id) { return id >= 66 && id <= 68 ? id - 66 : -1; }

}  // namespace

BiometricSensor::BiometricSensor() : PhysicalSensor(kBiometric) {}

// channelOf maps 66 to 0, 67 to 1 and 68 to 2; for example, 69 gives -1 and is refused.
int BiometricSensor::enable(int32_t sensorId, int enabled) {
  if (channelOf(sensorId) < 0) {
    log(ANDROID_LOG_ERROR, "HandleToIndex err, handle:%d, index:%d\n", sensorId, -1);
    return -22;
  }
  return PhysicalSensor::enable(sensorId, enabled);
}

int BiometricSensor::batch(int sensorId, int flags, int64_t samplingPeriodNs,
                           int64_t maxBatchReportLatencyNs) {
  log(ANDROID_LOG_INFO, "batch path:%sbiobatch\r\n", mDesc.directory);
  return PhysicalSensor::batch(sensorId, flags, samplingPeriodNs, maxBatchReportLatencyNs);
}

int BiometricSensor::flush(int sensorId) {
  int channel = channelOf(sensorId);
  if (channel < 0) return -22;
  // Counted before the base flush, and decremented when the flush record comes back through
  // processEvent.
  ++mIdFlushCount[channel];
  return PhysicalSensor::flush(sensorId);
}

bool BiometricSensor::processEvent(const sensor_event& record) {
  int channel = channelOf(record.handle);
  if (channel < 0) {
    log(ANDROID_LOG_ERROR, "Unsupported sensor type: %d\n", record.handle);
    mRejectRead = true;
    return false;
  }
  const Channel& c = kChannels[channel];
  switch (record.flush_action) {
    case DATA_ACTION:
      startDataEvent(record.timestamp);
      mPendingEvent.sensor = c.id;
      // For example, id 67 gets type 65536 + 67 + 1 = 65604.
      mPendingEvent.type = 65536 + c.id + 1;
      for (int i = 0; i < c.values; ++i) mPendingEvent.data[i] = static_cast<float>(record.word[i]);
      // The status always goes in data[4], after the channel's two or four values.
      mPendingEvent.data[4] = static_cast<float>(record.status);
      return true;
    case FLUSH_ACTION:
      setFlushAnswer(c.id);
      // Each channel logs with its own format and its own count.
      logRow(ANDROID_LOG_INFO, c.flushLog, --mIdFlushCount[channel]);
      return true;
    default:
      log(ANDROID_LOG_ERROR, "unknow action\n");
      return false;
  }
}
