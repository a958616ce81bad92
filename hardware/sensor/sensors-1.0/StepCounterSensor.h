// The step device's driver (driver index 7): significant motion (id 16,
// one-shot), step detector (17), step counter (18, a 64-bit count) and id 65.
#pragma once

#include "PhysicalSensor.h"

class StepCounterSensor : public PhysicalSensor {
 public:
  StepCounterSensor();

 protected:
  bool convertData(const sensor_event& record) override;
  bool flushAnswer(const sensor_event& record) override;
  void afterEmit(const sensors_event_t& event) override;
};
