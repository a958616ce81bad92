/*
 * Implements the shared kernel-driver pattern: the constructor opens the misc device ring and, if
 * that succeeds, points attribute writes at the sysfs directory. readEvents drains records, routes
 * each through processEvent to convertData, flushAnswer or the calibration files, and copies
 * emitted pending events to the caller. Control calls write "<prefix><suffix>" attributes in
 * formats chosen by the description row. handCalibrationToKernel and the bias records convert
 * between stored floats and kernel words through the divisor.
 */
#include "PhysicalSensor.h"

#include <android/log.h>
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Toward zero like a cast, but a stored value out of range (or not a number)
// saturates instead of being undefined.
int32_t truncateToInt32(float value) {
  // NaN maps to 0. 2147483648.0f is 2^31, the first float above INT32_MAX, so 3e9f gives INT32_MAX
  // and -3e9f gives INT32_MIN.
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// mDesc keeps a reference to the row, so the row must outlive the driver; the drivers pass
// namespace-scope constants.
PhysicalSensor::PhysicalSensor(const PhysicalSensorDesc& desc)
    : mDesc(desc), mReader(desc.capacity) {
  memset(&mPendingEvent, 0, sizeof mPendingEvent);
  mPendingEvent.version = sizeof(sensors_event_t);
  mPendingEvent.sensor = desc.sensorId;
  mPendingEvent.type = desc.sensorType;
  // mPath gets the directory only when the device opened; PressureSensor checks this with
  // hasDirectory before reading its divisor.
  if (mReader.selectSensorEventFd(desc.device) < 0) {
    log(ANDROID_LOG_ERROR, "couldn't find sensor device");
  } else {
    mPath.setDirectory(desc.directory);
  }
  log(ANDROID_LOG_DEBUG, "misc path =%s", mPath.directory());
}

int PhysicalSensor::readEvents(sensors_event_t* data, int count) {
  if (count < 1) return -22;
  // One fill per call; when count runs out, the record that was not read stays for the next call.
  mReader.fill();
  int emitted = 0;
  const sensor_event* record;
  while (count && mReader.readEvent(&record)) {
    bool emit = processEvent(*record);
    // The record is consumed whether or not it produced an event, so bias and calibration records
    // are used up without reaching the caller.
    mReader.next();
    if (mRejectRead) {
      // A record the driver cannot place ends the read (the poll loop drops
      // this driver's result for the pass).
      mRejectRead = false;
      return -22;
    }
    if (emit) {
      *data++ = mPendingEvent;
      --count;
      ++emitted;
      // afterEmit runs after the copy, so a one-shot sensor that disables itself still delivers
      // this event.
      afterEmit(mPendingEvent);
    }
  }
  return emitted;
}

int PhysicalSensor::writeActive(int32_t sensorId, int enabled) {
  AttributeValue value;
  switch (mDesc.activeFormat) {
    case ActiveFormat::Flag: value = attr::activeFlag(enabled); break;
    case ActiveFormat::Pair8: value = attr::activePair(sensorId, enabled); break;
    case ActiveFormat::Spaced8: value = attr::activeSpaced(sensorId, enabled); break;
    case ActiveFormat::PairText: value = attr::activePairText(sensorId, enabled); break;
  }
  if (writeAttribute("active", value) < 0) {
    if (mDesc.enableError) logRow(mDesc.enableErrorPriority, mDesc.enableError);
    return -1;
  }
  // Ids share bits modulo 32: id 33 sets bit 1, the same as id 1. The bit changes only after a
  // successful write, through atomic operations because the polling thread reads mEnabled.
  const uint32_t bit = 1u << (sensorId & 31);
  if (enabled) mEnabled.fetch_or(bit);
  else mEnabled.fetch_and(~bit);
  return 0;
}

int PhysicalSensor::enable(int32_t sensorId, int enabled) {
  log(ANDROID_LOG_INFO, "enable: handle:%d, en:%d\r\n", sensorId, enabled);
  return writeActive(sensorId, enabled);
}

int PhysicalSensor::setDelay(int32_t sensorId, int64_t ns) {
  logRow(ANDROID_LOG_INFO, mDesc.delayLog, sensorId, ns);
  AttributeValue value;
  switch (mDesc.delayFormat) {
    // LogOnly drivers only log the request and report success without writing.
    case DelayFormat::LogOnly: return 0;
    case DelayFormat::Plain: value = attr::delay(ns); break;
    case DelayFormat::Pair: value = attr::delayPair(sensorId, ns); break;
  }
  if (writeAttribute("delay", value) < 0) {
    logRow(ANDROID_LOG_ERROR, mDesc.delayError);
    return -1;
  }
  return 0;
}

int PhysicalSensor::batch(int sensorId, int flags, int64_t samplingPeriodNs,
                          int64_t maxBatchReportLatencyNs) {
  log(ANDROID_LOG_INFO,
      "batch: handle:%d, flag:%d,samplingPeriodNs:%" PRId64 " maxBatchReportLatencyNs:%" PRId64 "\r\n",
      sensorId, flags, samplingPeriodNs, maxBatchReportLatencyNs);
  if (writeAttribute("batch", attr::batch(sensorId, flags, samplingPeriodNs,
                                          maxBatchReportLatencyNs)) < 0) {
    logRow(mDesc.batchErrorPriority, mDesc.batchError);
    return -1;
  }
  return 0;
}

int PhysicalSensor::flush(int sensorId) {
  // Each request increments the count and each flush-complete record decrements it in flushAnswer,
  // so after two requests and one answer it reads 1.
  int count = ++mFlushCount;
  logRow(ANDROID_LOG_INFO, mDesc.flushLog, count);
  if (mDesc.flushPathLog) {
    char name[64];
    snprintf(name, sizeof name, "%sflush", mDesc.prefix);
    char path[SensorAttributePath::kPathSize];
    // This path is only logged; the write below builds the same attribute name through
    // writeAttribute.
    snprintf(path, sizeof path, "%s%s", mDesc.directory, name);
    logRow(ANDROID_LOG_INFO, mDesc.flushPathLog, path);
  }
  if (writeAttribute("flush", attr::flush(sensorId)) < 0) {
    logRow(ANDROID_LOG_ERROR, mDesc.flushError, sensorId);
    return -1;
  }
  return 0;
}

bool PhysicalSensor::flushAnswer(const sensor_event&) {
  setFlushAnswer(mDesc.sensorId);
  log(ANDROID_LOG_INFO, "flush complete, flushCnt:%d\n", --mFlushCount);
  return true;
}

bool PhysicalSensor::processEvent(const sensor_event& record) {
  switch (record.flush_action) {
    case DATA_ACTION:
      return convertData(record);
    case FLUSH_ACTION:
      return flushAnswer(record);
    case BIAS_ACTION:
      // A driver without a bias file falls through to the unknown-action log below, as does one
      // without cali or temp files.
      if (!mDesc.bias.file) break;
      {
        float bias[3];
        for (int i = 0; i < 3; ++i)
          bias[i] = static_cast<float>(record.word[i]) / static_cast<float>(mDivisor);
        mSaved.saveCalibrationFloat(mDesc.bias.file, mDesc.bias.key, bias, 3);
        log(ANDROID_LOG_INFO, "write bias: [%f, %f, %f]\n", bias[0], bias[1], bias[2]);
      }
      return false;
    case CALIBRATE_ACTION:
      if (!mDesc.cali.file) break;
      {
        int32_t words[6];
        // At most six words are saved and logged, whatever count the row declares.
        const size_t n = std::min(static_cast<size_t>(mDesc.cali.count), std::size(words));
        memcpy(words, record.word, sizeof words);
        mSaved.saveCalibrationInt32(mDesc.cali.file, mDesc.cali.key, words, n);
        logWords(ANDROID_LOG_INFO, mDesc.caliWriteLabel, words, n);
      }
      return false;
    case TEMP_ACTION:
      if (!mDesc.temp.file) break;
      {
        int32_t words[6];
        memcpy(words, record.word, sizeof words);
        mSaved.saveCalibrationInt32(mDesc.temp.file, mDesc.temp.key, words, 6);
        logWords(ANDROID_LOG_INFO, "write temp cali", words, 6);
      }
      return false;
    default:
      break;
  }
  log(ANDROID_LOG_ERROR, "unknow action\n");
  return false;
}

// The header is rewritten on every data event because setFlushAnswer replaces the whole pending
// event with a flush answer.
void PhysicalSensor::startDataEvent(int64_t timestamp) {
  mPendingEvent.version = sizeof(sensors_event_t);
  mPendingEvent.sensor = mDesc.sensorId;
  mPendingEvent.type = mDesc.sensorType;
  mPendingEvent.timestamp = timestamp;
}

void PhysicalSensor::scaleWords(const sensor_event& record, int n) {
  const float divisor = static_cast<float>(mDivisor);
  for (int i = 0; i < n; ++i) mPendingEvent.data[i] = static_cast<float>(record.word[i]) / divisor;
}

int PhysicalSensor::writeAttribute(const char* suffix, const void* data, size_t length) {
  char name[64];
  // The name holds at most 63 characters; prefix "baro" and suffix "delay" give "barodelay".
  snprintf(name, sizeof name, "%s%s", mDesc.prefix, suffix);
  return mPath.write(name, data, length);
}

int PhysicalSensor::writeAttribute(const char* suffix, const AttributeValue& value) {
  return writeAttribute(suffix, value.bytes, value.length);
}

void PhysicalSensor::readDivisor(const char* readError) {
  // Read from the fixed sysfs path even without a device: a missing attribute
  // is logged and the divisor stays 1.
  char path[SensorAttributePath::kPathSize];
  // For the pressure row this gives "/sys/class/sensor/m_baro_misc/baroactive".
  snprintf(path, sizeof path, "%s%sactive", mDesc.directory, mDesc.prefix);
  readSensorDivisor(mDesc.tag, path, readError, &mDivisor);
}

bool PhysicalSensor::handCalibrationToKernel(float* biasOut) {
  // The largest payload: bias, calibration and temperature words of the gyroscope.
  int32_t payload[3 + 3 + 6];
  size_t used = 0;
  if (mDesc.bias.file) {
    float bias[3];
    if (!mSaved.getCalibrationFloat(mDesc.bias.file, mDesc.bias.key, bias, 3))
      memset(bias, 0, sizeof bias);
    log(ANDROID_LOG_INFO, "read bias: [%f, %f, %f]\n", bias[0], bias[1], bias[2]);
    for (int i = 0; i < 3; ++i)
      payload[used++] = truncateToInt32(bias[i] * static_cast<float>(mDivisor));
    if (biasOut) memcpy(biasOut, bias, sizeof bias);
  }
  const struct {
    const StoredValues& values;
    const char* label;
  } words[] = {{mDesc.cali, "read cali"}, {mDesc.temp, "read temp cali"}};
  for (const auto& set : words) {
    if (!set.values.file) continue;
    // n is capped to the payload space left; the magnetometer row sends 3 bias and 6 cali words,
    // 36 bytes.
    const size_t n = std::min(static_cast<size_t>(set.values.count), std::size(payload) - used);
    if (!mSaved.getCalibrationInt32(set.values.file, set.values.key, payload + used, n))
      memset(payload + used, 0, n * sizeof(int32_t));
    logWords(ANDROID_LOG_INFO, set.label, payload + used, n);
    used += n;
  }
  if (writeAttribute("cali", payload, used * sizeof(int32_t)) < 0) {
    log(ANDROID_LOG_ERROR, "no cali attr\r\n");
    return false;
  }
  return true;
}

void PhysicalSensor::logWords(int priority, const char* what, const int32_t* words, size_t count) {
  char text[256];
  // snprintf returns the untruncated length, so once text fills, used reaches sizeof text, the
  // loop stops and the closing bracket is left off.
  size_t used = static_cast<size_t>(snprintf(text, sizeof text, "%s: [", what));
  for (size_t i = 0; i < count && used < sizeof text; ++i)
    used += static_cast<size_t>(
        snprintf(text + used, sizeof text - used, i ? ", %d" : "%d", static_cast<int>(words[i])));
  if (used < sizeof text) snprintf(text + used, sizeof text - used, "]\n");
  log(priority, "%s", text);
}

void PhysicalSensor::setFlushAnswer(int sensorId) {
  mPendingEvent = flushCompleteEvent(sensorId);
}

void PhysicalSensor::logRow(int priority, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  __android_log_vprint(priority, mDesc.tag, fmt, ap);
#pragma GCC diagnostic pop
  va_end(ap);
}

void PhysicalSensor::log(int priority, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  __android_log_vprint(priority, mDesc.tag, fmt, ap);
  va_end(ap);
}
