/*
 * Builds a gyroscope from the accelerometer and the magnetometer. enable and batch turn the
 * virtual sensor's requests into requests for sensors 0 and 1 on its own manager connection,
 * clamped to per-sensor period floors and a 200 ms latency ceiling. The manager hands their events
 * to setEvent, which feeds both samples to the vendor library. Each accelerometer sample also
 * posts the library's virtual gyroscope rates into the pipe. toEvent turns posted records back
 * into gyroscope events or flush completions.
 */
#include "VirtGyroscopeSensor.h"

#include <inttypes.h>
#include <string.h>

#include <algorithm>
#include <climits>

#include "SensorManager.h"

#define LOG_TAG "VGyroscope"
#include <log/log.h>

namespace {

constexpr int kModule = 2;
constexpr int kAccelerometer = 0;
constexpr int kMagnetometer = 1;
// Periods shorter than these floors are raised to them: 5 ms for the accelerometer and 20 ms for
// the magnetometer.
constexpr int64_t kAccFloorNs = 5000000;
constexpr int64_t kMagFloorNs = 20000000;
// The 200 ms latency ceiling, which is also the value latency resets to when the driver switches
// off.
constexpr int64_t kMaxLatencyNs = 200000000;

}  // namespace

// mPeriod starts at INT64_MAX, so an enable before any batch asks for the slowest period; the
// floors only ever raise a period.
VirtGyroscopeSensor::VirtGyroscopeSensor()
    : mPeriod(INT64_MAX), mLatency(kMaxLatencyNs), mVendor(VendorInterface::getInstance()),
      mConnection(SensorManager::getInstance()->createSensorConnection(kModule)) {}

VirtGyroscopeSensor::~VirtGyroscopeSensor() {
  SensorManager::getInstance()->removeSensorConnection(mConnection);
}

bool VirtGyroscopeSensor::checkId(const char* operation, int sensorId) {
  if (sensorId == kSensorId) return true;
  ALOGE("%s: wrong handle:%d\n", operation, sensorId);
  return false;
}

int VirtGyroscopeSensor::request(int sensorId, bool* active) {
  SensorManager* manager = SensorManager::getInstance();
  const int64_t floor = sensorId == kAccelerometer ? kAccFloorNs : kMagFloorNs;
  // For example, a requested 2 ms period becomes 5 ms for the accelerometer and 20 ms for the
  // magnetometer, and a 1 s latency is capped at 200 ms. Only the activation's result is returned.
  manager->batch(mConnection, sensorId, std::max(mPeriod, floor), std::min(mLatency, kMaxLatencyNs));
  // An already active input is re-batched but not activated a second time.
  if (*active) return 0;
  int err = manager->activate(mConnection, sensorId, true);
  // The flag flips only on success, so release later deactivates only what was actually activated.
  if (err == 0) *active = true;
  return err;
}

void VirtGyroscopeSensor::release(int sensorId, bool* active) {
  if (!*active) return;
  SensorManager::getInstance()->activate(mConnection, sensorId, false);
  *active = false;
}

int VirtGyroscopeSensor::enable(int32_t sensorId, int enabled) {
  ALOGI("enable, handle:%d, en:%d\n", sensorId, enabled);
  if (!checkId("enable", sensorId)) return -1;
  if (enabled) {
    int err = request(kAccelerometer, &mAccActive);
    // The magnetometer is requested only after the accelerometer succeeded.
    if (err == 0) err = request(kMagnetometer, &mMagActive);
    if (err == 0) return 0;
    // Without both inputs there is no virtual gyroscope: whatever was
    // switched on for it goes off again, and the caller learns why.
    ALOGE("enable: physical sensors unavailable, err:%d\n", err);
    switchOff();
    return err;
  }
  switchOff();
  return 0;
}

void VirtGyroscopeSensor::switchOff() {
  // The rates are reset along with the release, so a later enable without a batch starts from the
  // defaults.
  mPeriod = INT64_MAX;
  mLatency = kMaxLatencyNs;
  release(kAccelerometer, &mAccActive);
  release(kMagnetometer, &mMagActive);
}

int VirtGyroscopeSensor::batch(int sensorId, int, int64_t samplingPeriodNs,
                               int64_t maxBatchReportLatencyNs) {
  if (!checkId("batch", sensorId)) return -1;
  // The rates are stored even while inactive so the next enable uses them; active inputs are
  // re-batched at once with their floors applied.
  mPeriod = samplingPeriodNs;
  mLatency = std::min(maxBatchReportLatencyNs, kMaxLatencyNs);
  SensorManager* manager = SensorManager::getInstance();
  if (mAccActive)
    manager->batch(mConnection, kAccelerometer, std::max(mPeriod, kAccFloorNs), mLatency);
  if (mMagActive)
    manager->batch(mConnection, kMagnetometer, std::max(mPeriod, kMagFloorNs), mLatency);
  return 0;
}

int VirtGyroscopeSensor::setDelay(int32_t sensorId, int64_t ns) {
  ALOGI("setDelay: (handle=%d, ns=%" PRId64 ")", sensorId, ns);
  return 0;
}

int VirtGyroscopeSensor::flush(int sensorId) {
  if (!checkId("flush", sensorId)) return -1;
  ALOGI("flush, flushCnt:%d\n", ++mFlushCount);
  // The flush travels through the pipe, so its completion comes out of toEvent behind any rate
  // records already posted.
  postFlush(kSensorId);
  return 0;
}

int VirtGyroscopeSensor::setEvent(sensors_event_t* event) {
  sensorData sample = sampleOf(*event);
  // Magnetometer samples only update the library; each accelerometer sample also yields one
  // gyroscope record, so the output rate follows the accelerometer.
  if (event->sensor == kMagnetometer) {
    mVendor->setMagData(&sample);
  } else if (event->sensor == kAccelerometer) {
    mVendor->setAccData(&sample);
    sensorData rates;
    // Because rates is zeroed, an unbound library (the getter answering -1) leads to a record with
    // zero time, zero rates and status 0.
    memset(&rates, 0, sizeof rates);
    mVendor->getVirtualGyro(&rates);
    postValues(rates.timestamp, kSensorId, rates.status, rates.data, 3);
  }
  return 0;
}

SoftwareSensor::Record VirtGyroscopeSensor::toEvent(const sensor_event& record,
                                                    sensors_event_t* out) {
  if (record.flush_action == FLUSH_ACTION) {
    *out = flushCompleteEvent(kSensorId);
    ALOGI("flush complete, flushCnt:%d\n", --mFlushCount);
    return Record::Emit;
  }
  // Records that are neither data nor flush produce nothing, and the read continues.
  if (record.flush_action != DATA_ACTION) return Record::Skip;
  memset(out, 0, sizeof *out);
  out->version = sizeof(sensors_event_t);
  out->sensor = kSensorId;
  out->type = SENSOR_TYPE_GYROSCOPE;
  out->timestamp = record.timestamp;
  out->gyro.status = record.status;
  // Converts fixed point back to float; for example, word 1500000 gives 1.5 rad/s.
  for (int i = 0; i < 3; ++i) out->data[i] = fromFixedPoint(record.word[i]);
  return Record::Emit;
}
