// Pieces shared by the sensor module benchmarks: the module opened through its
// record, entries for sensors the announced list does not name, CPU time of the
// calling thread, and loops measured in alternating slices of simulated time.
#pragma once

#include <hardware/sensors.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "SensorManager.h"
#include "sim/sensor_record.h"

// The module record of sensors.cpp, compiled into the benchmark.
extern "C" struct sensors_module_t HMI;

namespace sensorbench {

// The module opened through its record; closed when this goes.
class OpenModule {
 public:
  OpenModule() {
    hw_device_t* device = nullptr;
    HMI.common.methods->open(&HMI.common, SENSORS_HARDWARE_POLL, &device);
    device_ = device;
    listCount_ = HMI.get_sensors_list(&HMI, &list_);
  }
  ~OpenModule() {
    if (device_) device_->close(device_);
  }
  OpenModule(const OpenModule&) = delete;
  OpenModule& operator=(const OpenModule&) = delete;
  sensors_poll_device_1* poll() const { return reinterpret_cast<sensors_poll_device_1*>(device_); }
  bool listed(int handle) const {
    for (int i = 0; i < listCount_; ++i)
      if (list_[i].handle == handle) return true;
    return false;
  }

 private:
  hw_device_t* device_ = nullptr;
  const sensor_t* list_ = nullptr;
  int listCount_ = 0;
};

// A list entry for a sensor the announced list does not name, as a handset's
// list would name it, so that the framework's entry points may switch it on.
inline sensor_t listEntry(int sensorId, int type, int32_t minDelayUs = 0) {
  sensor_t e;
  memset(&e, 0, sizeof e);
  e.name = "bench";
  e.vendor = "bench";
  e.version = 1;
  e.handle = sensorId + 1;
  e.type = type;
  e.maxRange = 1;
  e.resolution = 1;
  e.minDelay = minDelayUs;
  return e;
}

// Hands the entries to the module's manager.
inline void addToManager(const std::vector<sensor_t>& entries) {
  SensorManager::getInstance()->addSensorsList(entries.data(), entries.size());
}

inline int64_t threadCpuNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What one loop did over its slices.
struct SliceTotals {
  int64_t wallNs = 0;
  int64_t cpuNs = 0;
  long calls = 0;
  long events = 0;

  double seconds() const { return static_cast<double>(wallNs) / 1e9; }
};

// Runs pass(sliceStart) until `sliceNs` of boot time have gone by; each pass
// waits for one wake-up and answers how many events it delivered. The slice
// ends with the first return after its end.
template <typename Pass>
void runSlice(int64_t sliceNs, SliceTotals& totals, Pass pass) {
  const int64_t start = kv::sim::bootTimeNs();
  const int64_t cpuStart = threadCpuNs();
  int64_t now = start;
  while (now - start < sliceNs) {
    const long delivered = pass(start);
    now = kv::sim::bootTimeNs();
    ++totals.calls;
    totals.events += delivered;
  }
  totals.cpuNs += threadCpuNs() - cpuStart;
  totals.wallNs += kv::sim::bootTimeNs() - start;
}

// `seconds` for each of two loops in alternating slices of up to a second, so
// that both see the same load of the machine: first(sliceNs), second(sliceNs).
template <typename First, typename Second>
void alternateSlices(double seconds, First first, Second second) {
  for (double left = seconds; left > 1e-9; left -= 1.0) {
    const int64_t sliceNs = static_cast<int64_t>(std::min(1.0, left) * 1e9);
    first(sliceNs);
    second(sliceNs);
  }
}

}  // namespace sensorbench
