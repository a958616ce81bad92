/*
 * Serves the step device through the physical-sensor base, using a table of four ids, each paired
 * with its Android type and a flush log line. convertData fills the pending event for a data
 * record. flushAnswer answers a flush and decrements the flush count. afterEmit switches
 * significant motion off once it has fired.
 */
#include "StepCounterSensor.h"

#include <utils/SystemClock.h>

namespace {

PhysicalSensorDesc makeStepCounter() {
  PhysicalSensorDesc d = describeSensor("StepRecognize", "/dev/m_step_c_misc",
                                        "/sys/class/sensor/m_step_c_misc/", "step_c", 32, 18,
                                        SENSOR_TYPE_STEP_COUNTER);
  d.activeFormat = ActiveFormat::PairText;
  d.delayFormat = DelayFormat::LogOnly;
  d.delayLog = "setDelay: regardless of the setDelay() value (handle=%d, ns=%" PRId64 ")";
  return d;
}

const PhysicalSensorDesc kStepCounter = makeStepCounter();

constexpr int kSignificantMotion = 16;
constexpr int kStepCount = 18;

struct StepId {
  int id;
  int type;
  const char* flushLog;
};
const StepId kIds[] = {
    {kSignificantMotion, SENSOR_TYPE_SIGNIFICANT_MOTION, "smd flush complete\n"},
    {17, SENSOR_TYPE_STEP_DETECTOR, "step detect flush complete\n"},
    {kStepCount, SENSOR_TYPE_STEP_COUNTER, "step counter flush complete\n"},
    {65, 65536 + 65 + 1, "fc flush complete\n"},
};

// Returns null for an id outside the table, which makes both convertData and flushAnswer refuse
// the record.
const StepId* find(int id) {
  for (const StepId& s : kIds)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

StepCounterSensor::StepCounterSensor() : PhysicalSensor(kStepCounter) {}

bool StepCounterSensor::convertData(const sensor_event& record) {
  const StepId* step = find(record.handle);
  if (!step) return false;
  startDataEvent(android::elapsedRealtimeNano());
  mPendingEvent.sensor = step->id;
  mPendingEvent.type = step->type;
  // The step counter widens the 32-bit word as signed before storing it as a 64-bit count, so word
  // 1234 becomes 1234 steps.
  if (step->id == kStepCount) {
    mPendingEvent.u64.step_counter = static_cast<uint64_t>(static_cast<int64_t>(record.word[0]));
  } else {
    // The other ids carry the raw word as a float, not fixed point.
    mPendingEvent.data[0] = static_cast<float>(record.word[0]);
  }
  return true;
}

// Works only for ids in the table; any other flush record is refused and leaves mFlushCount
// unchanged.
bool StepCounterSensor::flushAnswer(const sensor_event& record) {
  const StepId* step = find(record.handle);
  if (!step) return false;
  setFlushAnswer(step->id);
  --mFlushCount;
  log(ANDROID_LOG_INFO, "%s", step->flushLog);
  return true;
}

// Flush answers are meta-data events and leave significant motion on; a data event from id 16
// calls enable(16, 0).
void StepCounterSensor::afterEmit(const sensors_event_t& event) {
  // Significant motion fires once, then switches itself off.
  if (event.type != SENSOR_TYPE_META_DATA && event.sensor == kSignificantMotion)
    enable(kSignificantMotion, 0);
}
