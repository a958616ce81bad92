// The ambient light driver (driver index 3): lux (id 4, Android type 5) and
// the raw light channels (id 69, type 65606).
#pragma once

#include "PhysicalSensor.h"

class AmbiLightSensor : public PhysicalSensor {
 public:
  AmbiLightSensor();

 protected:
  bool processEvent(const sensor_event& record) override;
  bool convertData(const sensor_event& record) override;
  bool flushAnswer(const sensor_event& record) override;
};
