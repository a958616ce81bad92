// The driver of the sensors the co-processor fuses (driver index 11):
// orientation, gravity, linear acceleration, the rotation vectors and the
// uncalibrated sensors, each scaled by its own divisor.
#pragma once

#include <atomic>

#include "PhysicalSensor.h"

class ScpFusionSensor : public PhysicalSensor {
 public:
  static constexpr int kIndexCount = 11;   // ids with an index
  static constexpr int kDivisorCount = 10;  // divisors the kernel publishes

  ScpFusionSensor();

  int enable(int32_t sensorId, int enabled) override;
  int flush(int sensorId) override;
  // The index of a sensor id, -1 when the device does not serve it.
  static int HandleToIndex(int sensorId);
  int divisorOf(int index) const { return mDivisors[index]; }

 protected:
  bool processEvent(const sensor_event& record) override;
  bool convertData(const sensor_event&) override { return false; }

 private:
  void readDivisors();

  int mDivisors[kDivisorCount];
  std::atomic<int> mIndexFlushCount[kIndexCount] = {};
};
