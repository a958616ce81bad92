// The pattern shared by the kernel-backed drivers: a misc device read through
// a ring, a sysfs directory written through attributes, a divisor, a pending
// event, a flush count and calibration kept in files. A driver supplies its
// description row and how a data record becomes an event; the control
// operations and the other records follow the pattern unless it overrides them.
#pragma once

#include <android/log.h>
#include <inttypes.h>

#include <atomic>

#include "SensorAttribute.h"
#include "SensorBase.h"
#include "SensorEventReader.h"
#include "SensorSaved.h"

// A value set kept in a calibration file: { key: [count numbers] }.
struct StoredValues {
  const char* file = nullptr;  // "acc_bias.json"; null: the driver keeps none
  const char* key = nullptr;   // "acc_bias"
  int count = 0;
};

// How a driver writes its active and delay attributes.
enum class ActiveFormat { Flag, Pair8, Spaced8, PairText };
enum class DelayFormat { Plain, Pair, LogOnly };

// What differs between kernel-backed drivers (one row per driver).
struct PhysicalSensorDesc {
  const char* tag;         // Android log tag
  const char* device;      // misc device, "/dev/m_acc_misc"
  const char* directory;   // sysfs directory, "/sys/class/sensor/m_acc_misc/"
  const char* prefix;      // attribute prefix, "acc"
  size_t capacity;         // ring capacity in records
  int sensorId;            // id of the pending event
  int sensorType;          // Android type of the pending event
  ActiveFormat activeFormat = ActiveFormat::Flag;
  DelayFormat delayFormat = DelayFormat::Plain;
  // Log formats (constants of the driver table): setDelay gets (id, ns),
  // flush gets the flush count, flushPath the attribute path.
  const char* delayLog = "setDelay: (handle=%d, ns=%" PRId64 ")";
  const char* flushLog = "flush, flushCnt:%d\n";
  const char* flushPathLog = nullptr;
  // Messages when a control attribute cannot be opened; the flush message may
  // hold one %d, the sensor id. Null: no message.
  const char* enableError = "no enable control attr\r\n";
  int enableErrorPriority = ANDROID_LOG_ERROR;
  const char* delayError = "no setDelay control attr \r\n";
  const char* batchError = "no batch control attr\r\n";
  int batchErrorPriority = ANDROID_LOG_ERROR;
  const char* flushError = "no flush control attr\r\n";
  // Bias records (3 floats), calibration records (count ints) and, for the
  // gyroscope, temperature calibration records (6 ints).
  StoredValues bias;
  StoredValues cali;
  StoredValues temp;
  const char* caliWriteLabel = "write cali";  // "<label>: [...]" after saving cali
};

// A row with the pattern's messages and no stored calibration.
inline PhysicalSensorDesc describeSensor(const char* tag, const char* device, const char* directory,
                                         const char* prefix, size_t capacity, int sensorId,
                                         int sensorType) {
  PhysicalSensorDesc d{};
  d.tag = tag;
  d.device = device;
  d.directory = directory;
  d.prefix = prefix;
  d.capacity = capacity;
  d.sensorId = sensorId;
  d.sensorType = sensorType;
  return d;
}

class PhysicalSensor : public SensorBase {
 public:
  explicit PhysicalSensor(const PhysicalSensorDesc& desc);

  int readEvents(sensors_event_t* data, int count) override;
  int getFd() override { return mReader.getReadFd(); }
  bool pendingEvent() override { return mReader.pendingEvent(); }

  // The pattern: '1'/'0' to "<prefix>active", "%ld" to "<prefix>delay",
  // the batch text to "<prefix>batch", the id to "<prefix>flush"; -1 with the
  // row's message when the attribute cannot be opened.
  int enable(int32_t sensorId, int enabled) override;
  int setDelay(int32_t sensorId, int64_t ns) override;
  int batch(int sensorId, int flags, int64_t samplingPeriodNs,
            int64_t maxBatchReportLatencyNs) override;
  int flush(int sensorId) override;

  int divisor() const { return mDivisor; }
  bool isEnabled() const { return mEnabled.load() != 0; }
  bool isEnabled(int sensorId) const { return (mEnabled.load() >> (sensorId & 31)) & 1u; }

 protected:
  // Interprets one record; true when mPendingEvent is to be emitted. The
  // pattern: data through convertData, flush answers, bias and calibration
  // records saved to the row's files, other actions logged and dropped.
  virtual bool processEvent(const sensor_event& record);
  // Fills mPendingEvent from a data record; true to emit it.
  virtual bool convertData(const sensor_event& record) = 0;
  // A flush-complete record: the answer for the row's sensor id.
  virtual bool flushAnswer(const sensor_event& record);
  // Called after an event went to the caller (one-shot sensors disable
  // themselves here).
  virtual void afterEmit(const sensors_event_t&) {}
  // Writes "<prefix>active" in the row's format; 0, or -1 with the row's
  // message when it cannot be opened. Keeps the enabled bit of the id.
  int writeActive(int32_t sensorId, int enabled);

  // Writes "<prefix><suffix>" (e.g. "accbatch"); 0, or -1 when it cannot be opened.
  int writeAttribute(const char* suffix, const AttributeValue& value);
  int writeAttribute(const char* suffix, const void* data, size_t length);
  // Reads the divisor from "<directory><prefix>active"; readError as for
  // readSensorDivisor.
  void readDivisor(const char* readError);
  // Reads the row's stored bias (3 floats), calibration and temperature words
  // (zeros for a value set that cannot be read, logged "read ..."), and hands
  // them to the kernel in "<prefix>cali": bias x divisor, then the words, as
  // int32. False, logged "no cali attr", when the attribute cannot be opened.
  // `bias` (may be null) receives the stored bias.
  bool handCalibrationToKernel(float* bias = nullptr);
  // Logs "<what>: [w0, w1, ...]\n" for a set of calibration words.
  void logWords(int priority, const char* what, const int32_t* words, size_t count);
  // Starts a data event in the pending event: version 104, the row's sensor
  // id and type, the timestamp.
  void startDataEvent(int64_t timestamp);
  // Fills the pending event's data[0..n) with word[0..n) / divisor.
  void scaleWords(const sensor_event& record, int n);
  // Sets the pending event to the flush answer for the sensor id.
  void setFlushAnswer(int sensorId);
  void log(int priority, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  // Logs a format of the driver table (not a literal).
  void logRow(int priority, const char* fmt, ...);

  const PhysicalSensorDesc& mDesc;
  SensorEventCircularReader mReader;
  SensorAttributePath mPath;
  sensors_event_t mPendingEvent;
  SensorSaved mSaved;
  int mDivisor = 1;
  // Written by request threads, read by the polling thread. One bit per
  // sensor id (id mod 32).
  std::atomic<uint32_t> mEnabled{0};
  std::atomic<int> mFlushCount{0};
  // Set by processEvent for a record of an id the driver does not serve: the
  // read ends with -22.
  bool mRejectRead = false;
};
