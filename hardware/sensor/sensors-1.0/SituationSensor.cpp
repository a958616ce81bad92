/*
 * Drives the situation device through the shared physical-sensor base. A descriptor fixes its
 * device and control paths, and a ten-slot table maps each served sensor id to its Android type,
 * whether it stays on and whether it answers flushes. enable records per-slot state only when the
 * base accepts the request. processEvent turns one kernel record into the pending event or a flush
 * answer and remembers its slot. afterEmit reads that slot to switch a non-continuous slot back
 * off.
 */
#include "SituationSensor.h"

#include <utils/SystemClock.h>

namespace {

PhysicalSensorDesc makeSituation() {
  PhysicalSensorDesc d = describeSensor("Situation", "/dev/m_situ_misc",
                                        "/sys/class/sensor/m_situ_misc/", "situ", 32, 26,
                                        SENSOR_TYPE_DEVICE_ORIENTATION);
  d.activeFormat = ActiveFormat::Spaced8;
  d.delayFormat = DelayFormat::LogOnly;
  d.delayLog = "setDelay: regardless of the setDelay() value (handle=%d, ns=%" PRId64 ")";
  d.batchError = "no control attr\r\n";
  return d;
}

// Built once during static initialisation and handed to the base by the constructor.
const PhysicalSensorDesc kSituation = makeSituation();

struct Slot {
  int id;
  int type;
  bool continuous;
  bool answersFlush;
};
// Indexed by slot.
const Slot kSlots[SituationSensor::kSlotCount] = {
    {55, 65536 + 55 + 1, false, false},
    {28, 29, false, false},
    {22, 23, false, false},
    {24, 25, false, false},
    {23, 24, false, false},
    {63, 65536 + 63 + 1, false, false},
    {29, 30, false, false},
    {26, 27, true, true},
    {21, 22, false, true},
    {71, 65536 + 71 + 1, false, true},
};

}  // namespace

SituationSensor::SituationSensor() : PhysicalSensor(kSituation) {}

// Linear search over the table, whose ids are all distinct, so the match is unique; for example,
// id 26 gives slot 7.
int SituationSensor::HandleToIndex(int sensorId) {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (kSlots[slot].id == sensorId) return slot;
  log(ANDROID_LOG_ERROR, "HandleToIndex(%d) err\n", sensorId);
  return -1;
}

int SituationSensor::enable(int32_t sensorId, int enabled) {
  int slot = HandleToIndex(sensorId);
  if (slot < 0) {
    log(ANDROID_LOG_ERROR, "HandleToIndex err, handle:%d, index:%d\n", sensorId, slot);
    return -1;
  }
  // Slot state and enable time change only when the base accepted the request, so a failed request
  // leaves the previous values.
  int r = PhysicalSensor::enable(sensorId, enabled);
  if (r == 0) {
    mSlotEnabled[slot] = enabled != 0;
    mEnableTime[slot] = android::elapsedRealtimeNano();
  }
  return r;
}

bool SituationSensor::processEvent(const sensor_event& record) {
  log(ANDROID_LOG_ERROR, "processEvent, handle:%d, flush_action:%d\n", record.handle,
      record.flush_action);
  int slot = -1;
  // Scans to the end and keeps the last match, which equals the first because the table's ids are
  // distinct.
  for (int i = 0; i < kSlotCount; ++i)
    if (kSlots[i].id == record.handle) slot = i;
  // An id outside the table sets mRejectRead and produces no event.
  if (slot < 0) {
    mRejectRead = true;
    return false;
  }
  const Slot& s = kSlots[slot];
  // Set before the action is examined, so it also names the slot of a record that ends up
  // producing nothing.
  mEmittedSlot = slot;
  switch (record.flush_action) {
    case DATA_ACTION:
      startDataEvent(android::elapsedRealtimeNano());
      mPendingEvent.sensor = s.id;
      mPendingEvent.type = s.type;
      // The raw integer word becomes the float value directly, not fixed point; only id 71 (slot
      // 9) also carries words 1 and 2.
      mPendingEvent.data[0] = static_cast<float>(record.word[0]);
      if (s.id == 71) {
        mPendingEvent.data[1] = static_cast<float>(record.word[1]);
        mPendingEvent.data[2] = static_cast<float>(record.word[2]);
      }
      return true;
    case FLUSH_ACTION:
      // Only slots 7, 8 and 9 (ids 26, 21, 71) answer flushes; the others drop the flush record.
      if (!s.answersFlush) return false;
      setFlushAnswer(s.id);
      return true;
    default:
      if (s.answersFlush) log(ANDROID_LOG_ERROR, "unknow action\n");
      return false;
  }
}

// For example, an event from slot 0 calls enable(55, 0), while slot 7 (id 26), the only continuous
// slot, stays on.
void SituationSensor::afterEmit(const sensors_event_t&) {
  // One-shot slots switch themselves off after any event, flush answers too.
  if (mEmittedSlot >= 0 && !kSlots[mEmittedSlot].continuous) enable(kSlots[mEmittedSlot].id, 0);
}
