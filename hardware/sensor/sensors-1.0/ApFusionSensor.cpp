/*
 * Fuses gyroscope, accelerometer and magnetometer samples on the application processor through a
 * vendor library. enable and batch keep per-entry state: an enabled flag and a requested period
 * and latency. They also keep use counts on the three physical sensors and arbitrate a single
 * period and latency, which they send to the sensor manager over this module's connection.
 * setEvent hands each physical sample to the library and posts the matching uncalibrated entry.
 * After each accelerometer sample it also posts every enabled fused entry. toEvent turns records
 * read back from the pipe into Android events and answers flushes.
 */
#include "ApFusionSensor.h"

#include <inttypes.h>
#include <string.h>

#include <algorithm>
#include <climits>

#include "SensorManager.h"

#define LOG_TAG "ApFusion"
#include <log/log.h>

namespace {

constexpr int kModule = 12;
// 200 ms: the ceiling the arbitrated latency is clamped to, and the value it resets to once no
// entry is enabled.
constexpr int64_t kMaxLatencyNs = 200000000;

struct PhysicalInput {
  int id;
  // rebatch never sends a shorter period than this. For example, with a 5 ms arbitrated period the
  // magnetometer is still batched at 20 ms.
  int64_t floorNs;  // the fastest period requested from it
};
// Indexed by Physical, so the order must stay gyroscope, accelerometer, magnetometer.
const PhysicalInput kPhysical[ApFusionSensor::kPhysicalCount] = {
    {3, 5000000},   // gyroscope
    {0, 5000000},   // accelerometer
    {1, 20000000},  // magnetometer
};

// The physical sensors each entry needs (gyroscope, accelerometer,
// magnetometer), by entry index.
constexpr bool kNeeds[kFusedSensorCount][ApFusionSensor::kPhysicalCount] = {
    {false, true, true},   // orientation
    {false, true, true},   // game rotation vector
    {false, true, true},   // geomagnetic rotation vector
    {false, true, true},   // rotation vector
    {false, true, true},   // linear acceleration
    {false, true, true},   // gravity
    {false, true, false},  // uncalibrated accelerometer
    {true, false, false},  // uncalibrated gyroscope
    {false, false, true},  // uncalibrated magnetometer
    {false, true, true},   // 57
    {false, true, true},   // 70
};

// Entries 0..5 report the library's result after each accelerometer sample.
using FusionGetter = int (*)(VendorInterface*, sensorData*);
constexpr int kFusionEntries = 6;
// postFused uses one index for both this table and fusedSensors(), so the order here must match
// entries 0..5 there.
const FusionGetter kFusionGetters[kFusionEntries] = {
    [](VendorInterface* v, sensorData* out) { return v->getOrientation(out); },
    [](VendorInterface* v, sensorData* out) { return v->getGameRotationVector(out); },
    [](VendorInterface* v, sensorData* out) { return v->getGeoMagnetic(out); },
    [](VendorInterface* v, sensorData* out) { return v->getRotationVector(out); },
    [](VendorInterface* v, sensorData* out) { return v->getLinearaccel(out); },
    [](VendorInterface* v, sensorData* out) { return v->getGravity(out); },
};

// Entries 6..8 report a physical sample plus the bias in force.
using BiasGetter = int (*)(SensorCalibration*, sensorData*);
constexpr int kFirstUncalibrated = 6;
// Indexed by entry minus 6: entry 6 is the accelerometer, 7 the gyroscope and 8 the magnetometer,
// matching uncalibratedIndexOf.
const BiasGetter kBiasGetters[3] = {
    [](SensorCalibration* c, sensorData* out) { return c->accGetCalibration(out); },
    [](SensorCalibration* c, sensorData* out) { return c->gyroGetCalibration(out); },
    [](SensorCalibration* c, sensorData* out) { return c->magGetCalibration(out); },
};

// The entry an uncalibrated report of a physical sensor id belongs to.
int uncalibratedIndexOf(int sensorId) {
  // Physical ids as in kPhysical: 0 is the accelerometer, 3 the gyroscope, 1 the magnetometer.
  // setEvent only calls this for those three ids, so -1 never reaches postUncalibrated.
  switch (sensorId) {
    case 0: return 6;
    case 3: return 7;
    case 1: return 8;
    default: return -1;
  }
}

}  // namespace

// mPeriod starts at INT64_MAX, meaning nothing has been requested yet.
ApFusionSensor::ApFusionSensor()
    : mPeriod(INT64_MAX), mLatency(kMaxLatencyNs), mVendor(VendorInterface::getInstance()),
      mCalibration(SensorCalibration::getInstance()),
      mConnection(SensorManager::getInstance()->createSensorConnection(kModule)) {}

ApFusionSensor::~ApFusionSensor() {
  SensorManager::getInstance()->removeSensorConnection(mConnection);
}

int ApFusionSensor::HandleToIndex(int sensorId) { return fusedSensorIndex(sensorId); }

int ApFusionSensor::indexOrLog(int sensorId) {
  int index = HandleToIndex(sensorId);
  if (index < 0) ALOGE("HandleToIndex err, handle:%d, index:%d\n", sensorId, index);
  return index;
}

// Only ever lowers mPeriod and mLatency. They go back up only through resetArbitration, once no
// entry is enabled. Example: enabled entries at 10 ms and 5 ms give 5 ms.
void ApFusionSensor::selectBestSampleLatency() {
  for (const Entry& e : mEntries) {
    if (!e.enabled.load()) continue;
    mPeriod = std::min(mPeriod, e.period);
    mLatency = std::min(mLatency, e.latency);
  }
  // A negative requested period becomes 0, and a latency outside 0..200 ms is pulled back into
  // that range.
  mPeriod = std::max<int64_t>(mPeriod, 0);
  mLatency = std::clamp<int64_t>(mLatency, 0, kMaxLatencyNs);
}

void ApFusionSensor::resetArbitration() {
  mPeriod = INT64_MAX;
  mLatency = kMaxLatencyNs;
}

int ApFusionSensor::rebatch(Physical sensor) {
  return SensorManager::getInstance()->batch(
      mConnection, kPhysical[sensor].id, std::max(mPeriod, kPhysical[sensor].floorNs), mLatency);
}

// Batching happens before the count check, so every new user pushes the current period even when
// the sensor is already active.
int ApFusionSensor::acquire(Physical sensor) {
  rebatch(sensor);
  if (mUseCount[sensor]++ > 0) return 0;
  int err = SensorManager::getInstance()->activate(mConnection, kPhysical[sensor].id, true);
  // A failed activation resets the count to 0, so the next acquire tries to activate again.
  if (err != 0) mUseCount[sensor] = 0;
  return err;
}

void ApFusionSensor::release(Physical sensor) {
  // A release with no users does nothing, so the count cannot go negative.
  if (mUseCount[sensor] == 0) return;
  if (--mUseCount[sensor] == 0)
    SensorManager::getInstance()->activate(mConnection, kPhysical[sensor].id, false);
  else
    rebatch(sensor);
}

// The entry's period and latency go back to their defaults before rearbitrating. When the last
// entry goes off, the arbitration returns to INT64_MAX and 200 ms.
void ApFusionSensor::disableEntry(int index) {
  Entry& e = mEntries[index];
  e.enabled.store(false);
  e.period = INT64_MAX;
  e.latency = kMaxLatencyNs;
  selectBestSampleLatency();
  bool anyEnabled = false;
  for (const Entry& other : mEntries) anyEnabled = anyEnabled || other.enabled.load();
  if (!anyEnabled) resetArbitration();
}

int ApFusionSensor::enable(int32_t sensorId, int enabled) {
  const int index = indexOrLog(sensorId);
  if (index < 0) return -1;
  ALOGI("enable, handle:%d, en:%d\n", sensorId, enabled);
  Entry& e = mEntries[index];
  const bool* needs = kNeeds[index];
  // The use counts follow the entries' transitions only: a second enable or a
  // disable of an entry that is off must not take a physical sensor from the
  // entries that still use it.
  if (enabled) {
    // A second enable returns 0 without taking the physical sensors again.
    if (e.enabled.load()) return 0;
    e.enabled.store(true);
    selectBestSampleLatency();
    for (int s = 0; s < kPhysicalCount; ++s) {
      if (!needs[s]) continue;
      int err = acquire(static_cast<Physical>(s));
      if (err == 0) continue;
      // An entry without its inputs would stay on for nothing: it gives back
      // what it took and the caller learns why.
      ALOGE("enable, handle:%d: physical sensor %d unavailable, err:%d\n", sensorId,
            kPhysical[s].id, err);
      // Only sensors before s are given back; acquire has already reset s's own count. Example:
      // orientation takes the accelerometer, the magnetometer fails, so the accelerometer is
      // released and the magnetometer's error is returned.
      for (int taken = 0; taken < s; ++taken)
        if (needs[taken]) release(static_cast<Physical>(taken));
      disableEntry(index);
      return err;
    }
    return 0;
  }
  // Disabling an entry that is already off changes no use count.
  if (!e.enabled.load()) return 0;
  disableEntry(index);
  for (int s = 0; s < kPhysicalCount; ++s)
    if (needs[s]) release(static_cast<Physical>(s));
  return 0;
}

// flags is ignored. The period and latency are stored even for a disabled entry. Only physical
// sensors that this entry needs and that are in use get rebatched.
int ApFusionSensor::batch(int sensorId, int, int64_t samplingPeriodNs,
                          int64_t maxBatchReportLatencyNs) {
  const int index = indexOrLog(sensorId);
  if (index < 0) return -1;
  Entry& e = mEntries[index];
  e.period = samplingPeriodNs;
  e.latency = maxBatchReportLatencyNs;
  selectBestSampleLatency();
  for (int s = 0; s < kPhysicalCount; ++s)
    if (kNeeds[index][s] && mUseCount[s] > 0) rebatch(static_cast<Physical>(s));
  return 0;
}

// Only logs: rates reach the physical sensors through batch.
int ApFusionSensor::setDelay(int32_t sensorId, int64_t ns) {
  ALOGI("setDelay: (handle=%d, ns=%" PRId64 ")", sensorId, ns);
  return 0;
}

int ApFusionSensor::flush(int sensorId) {
  const int index = indexOrLog(sensorId);
  if (index < 0) return -1;
  // toEvent decrements this count when the flush record comes back through the pipe.
  ALOGI("flush, handle:%d, mFlushCnt:%d\n", sensorId, ++mEntries[index].flushCount);
  postFlush(sensorId);
  return 0;
}

// Posts six values with status 0: the sample plus bias in data[0..2], then the bias alone in
// data[3..5]. Example: sample x 9.7 with bias 0.1 gives 9.8 and 0.1.
void ApFusionSensor::postUncalibrated(int index, const sensors_event_t& sample) {
  if (!mEntries[index].enabled.load()) return;
  sensorData bias;
  // Zeroed, so a getter that fills nothing leaves a zero bias.
  memset(&bias, 0, sizeof bias);
  kBiasGetters[index - kFirstUncalibrated](mCalibration, &bias);
  const float values[6] = {sample.data[0] + bias.data[0], sample.data[1] + bias.data[1],
                           sample.data[2] + bias.data[2], bias.data[0], bias.data[1], bias.data[2]};
  postValues(sample.timestamp, fusedSensors()[index].id, 0, values, 6);
}

void ApFusionSensor::postFused() {
  for (int index = 0; index < kFusionEntries; ++index) {
    if (!mEntries[index].enabled.load()) continue;
    sensorData result;
    memset(&result, 0, sizeof result);
    // Each result carries its own timestamp and status, and four of its values are posted.
    kFusionGetters[index](mVendor, &result);
    postValues(result.timestamp, fusedSensors()[index].id, result.status, result.data, 4);
  }
}

int ApFusionSensor::setEvent(sensors_event_t* event) {
  // Only ids 3, 1 and 0 reach the library; samples of any other id return 0 without posting
  // anything.
  sensorData sample = sampleOf(*event);
  switch (event->sensor) {
    case 3: mVendor->setGyroData(&sample); break;
    case 1: mVendor->setMagData(&sample); break;
    case 0: mVendor->setAccData(&sample); break;
    default: return 0;
  }
  postUncalibrated(uncalibratedIndexOf(event->sensor), *event);
  // The library has just received the accelerometer sample, so the fused results read here already
  // include it.
  if (event->sensor == 0) postFused();
  return 0;
}

// Returns Reject for an unknown handle, Emit for flush answers and data, and Skip for other
// actions and for ids without values.
SoftwareSensor::Record ApFusionSensor::toEvent(const sensor_event& record, sensors_event_t* out) {
  const FusedSensor* f = findFusedSensor(record.handle);
  if (!f) {
    ALOGE("HandleToIndex err, handle:%d, index:%d\n", record.handle, -1);
    return Record::Reject;
  }
  if (record.flush_action == FLUSH_ACTION) {
    // Every flush is answered, those of the ids without events included: a
    // flush left unanswered would keep its requester waiting.
    *out = flushCompleteEvent(f->id);
    const int count = --mEntries[f->index].flushCount;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes from each sensor's table entry rather than a literal, hence the warning
    // suppression.
    __android_log_print(ANDROID_LOG_INFO, LOG_TAG, f->flushLog, count);
#pragma GCC diagnostic pop
    return Record::Emit;
  }
  if (record.flush_action != DATA_ACTION) {
    ALOGE("unknow action\n");
    return Record::Skip;
  }
  const int n = fusedValueCount(f->values);
  if (n == 0) return Record::Skip;  // ids 57 and 70 have no events here
  memset(out, 0, sizeof *out);
  out->version = sizeof(sensors_event_t);
  out->sensor = f->id;
  out->type = f->type;
  out->timestamp = record.timestamp;
  // Each of the n words goes through fromFixedPoint; n comes from the sensor's FusedValues kind.
  for (int i = 0; i < n; ++i) out->data[i] = fromFixedPoint(record.word[i]);
  // Only three-value sensors carry the record's status, written through the orientation view of
  // the event.
  if (f->values == FusedValues::Three) out->orientation.status = record.status;
  return Record::Emit;
}
