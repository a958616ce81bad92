// The activity driver (driver index 9, sensor id 56, Android type 65593):
// twelve confidences, one signed byte each.
#pragma once

#include "PhysicalSensor.h"

class ActivitySensor : public PhysicalSensor {
 public:
  ActivitySensor();

 protected:
  bool convertData(const sensor_event& record) override;
};
