/*
 * Drives the sensors that the co-processor fuses through one PhysicalSensor device. Each record's
 * handle is mapped to a FusedSensor entry that gives its id, index, type and value layout. At
 * construction every divisor starts at 1, then takes the ten comma-separated values from the
 * fusionactive attribute, and a zero stays 1. flush counts requests per index and processEvent
 * counts them down as flush records arrive. Data records are divided by the divisor of their
 * index, except the Vendor70 layout, which has fixed scaling.
 */
#include "ScpFusionSensor.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <kv/path.h>

#include "FusedSensors.h"

namespace {

PhysicalSensorDesc makeFusion() {
  PhysicalSensorDesc d = describeSensor("ScpFusion", "/dev/m_fusion_misc",
                                        "/sys/class/sensor/m_fusion_misc/", "fusion", 128, 2,
                                        SENSOR_TYPE_ORIENTATION);
  d.activeFormat = ActiveFormat::Pair8;
  d.delayFormat = DelayFormat::Pair;
  d.enableError = nullptr;  // an enable that cannot open the attribute says nothing
  return d;
}

const PhysicalSensorDesc kFusion = makeFusion();

constexpr char kDivisorPath[] = "/sys/class/sensor/m_fusion_misc/fusionactive";

}  // namespace

ScpFusionSensor::ScpFusionSensor() : PhysicalSensor(kFusion) {
  // These defaults stay when the attribute cannot be opened or does not parse into exactly ten
  // numbers, because readDivisors returns early in both cases.
  for (int& d : mDivisors) d = 1;
  readDivisors();
}

int ScpFusionSensor::HandleToIndex(int sensorId) {
  return fusedSensorIndex(sensorId);
}

void ScpFusionSensor::readDivisors() {
  int fd;
  // Retries only while open is interrupted by a signal; any other failure is logged below and
  // leaves the divisors unchanged.
  do {
    fd = kv_open(kDivisorPath, O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    log(ANDROID_LOG_ERROR, "open fusion misc path %s fail", kDivisorPath);
    return;
  }
  char buf[256];
  ssize_t len = read(fd, buf, sizeof buf - 1);
  close(fd);
  // Terminates the text that was read. A failed read (len -1) or an empty read leaves an empty
  // string, which then fails the sscanf below.
  buf[len > 0 ? len : 0] = '\0';
  int d[kDivisorCount];
  if (sscanf(buf, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6],
             &d[7], &d[8], &d[9]) != kDivisorCount) {
    log(ANDROID_LOG_ERROR, "read div err buf(%s)", buf);
    return;
  }
  // A divisor of 0 would turn every value of its sensor into infinity: that
  // sensor keeps 1.
  for (int i = 0; i < kDivisorCount; ++i) mDivisors[i] = d[i] != 0 ? d[i] : 1;
}

int ScpFusionSensor::enable(int32_t sensorId, int enabled) {
  int index = HandleToIndex(sensorId);
  if (index < 0) {
    log(ANDROID_LOG_ERROR, "HandleToIndex err, handle:%d, index:%d\n", sensorId, index);
    return -1;
  }
  return PhysicalSensor::enable(sensorId, enabled);
}

int ScpFusionSensor::flush(int sensorId) {
  int index = HandleToIndex(sensorId);
  if (index < 0) {
    log(ANDROID_LOG_ERROR, "HandleToIndex err, handle:%d, index:%d\n", sensorId, index);
    return -1;
  }
  // processEvent decrements this per-index counter when a flush record for the same index arrives.
  int count = ++mIndexFlushCount[index];
  log(ANDROID_LOG_INFO, "flush, handle:%d, mFlushCnt:%d\n", sensorId, count);
  if (writeAttribute("flush", attr::flush(sensorId)) < 0) {
    logRow(ANDROID_LOG_ERROR, mDesc.flushError, sensorId);
    return -1;
  }
  return 0;
}

bool ScpFusionSensor::processEvent(const sensor_event& record) {
  const FusedSensor* f = findFusedSensor(record.handle);
  if (!f) {
    log(ANDROID_LOG_ERROR, "HandleToIndex err, handle:%d, index:%d\n", record.handle, -1);
    mRejectRead = true;
    return false;
  }
  if (record.flush_action == FLUSH_ACTION) {
    // Every flush is answered, that of an id without events too: a flush left
    // unanswered would keep its requester waiting.
    setFlushAnswer(f->id);
    logRow(ANDROID_LOG_INFO, f->flushLog, --mIndexFlushCount[f->index]);
    return true;
  }
  if (record.flush_action != DATA_ACTION) {
    log(ANDROID_LOG_ERROR, "unknow action\n");
    return false;
  }
  if (f->values == FusedValues::None) return false;  // no event for this id
  startDataEvent(record.timestamp);
  mPendingEvent.sensor = f->id;
  mPendingEvent.type = f->type;
  if (f->values == FusedValues::Vendor70) {
    // Vendor70 ignores the divisors. The first word is divided by 100 (2534 gives 25.34), and the
    // next two words pass through unchanged.
    mPendingEvent.data[0] = static_cast<float>(record.word[0]) / 100;
    mPendingEvent.data[1] = static_cast<float>(record.word[1]);
    mPendingEvent.data[2] = static_cast<float>(record.word[2]);
    return true;
  }
  const int n = fusedValueCount(f->values);
  const float divisor = static_cast<float>(mDivisors[f->index]);
  // fusedValueCount decides how many words are copied. Example: with a divisor of 1000, a word of
  // 9810 becomes 9.81.
  for (int i = 0; i < n; ++i) mPendingEvent.data[i] = static_cast<float>(record.word[i]) / divisor;
  // Only the three-value layout copies the record's status into the event.
  if (f->values == FusedValues::Three) mPendingEvent.orientation.status = record.status;
  return true;
}
