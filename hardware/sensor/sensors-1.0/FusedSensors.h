// The fused sensors, as both fusion drivers serve them: the co-processor's
// (driver index 11) and the application processor's (driver index 12). One
// row per sensor id with its index in the drivers' per-sensor tables, its
// Android type, how many values its events carry and its flush log.
#pragma once

enum class FusedValues { Three, Four, Six, Vendor70, None };

struct FusedSensor {
  int id;
  int index;  // HandleToIndex of the id
  int type;   // Android type; 0 when the id has no events
  FusedValues values;
  const char* flushLog;  // one %d, the flush count after the answer
};

constexpr int kFusedSensorCount = 11;

// The rows in index order.
const FusedSensor* fusedSensors();
// The row of a sensor id; null for an id no fusion driver serves.
const FusedSensor* findFusedSensor(int sensorId);
// The index of a sensor id; -1 for an id no fusion driver serves.
int fusedSensorIndex(int sensorId);
// 3, 4 or 6 for the kinds that carry plain values, 0 for the others.
int fusedValueCount(FusedValues values);
