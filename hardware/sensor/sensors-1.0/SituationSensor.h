// The situation device's driver (driver index 10): gestures and situations,
// most of them one-shot, each in its own slot.
#pragma once

#include <atomic>

#include "PhysicalSensor.h"

class SituationSensor : public PhysicalSensor {
 public:
  static constexpr int kSlotCount = 10;

  SituationSensor();

  int enable(int32_t sensorId, int enabled) override;
  // The slot of a sensor id; -1 (logged) for an id the device does not serve.
  int HandleToIndex(int sensorId);

 protected:
  bool processEvent(const sensor_event& record) override;
  bool convertData(const sensor_event&) override { return false; }
  void afterEmit(const sensors_event_t& event) override;

 private:
  // Per slot: enabled, and when (written by request threads).
  std::atomic<bool> mSlotEnabled[kSlotCount] = {};
  std::atomic<int64_t> mEnableTime[kSlotCount] = {};
  int mEmittedSlot = -1;  // slot of the event just produced (polling thread)
};
