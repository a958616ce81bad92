// AP fusion on a handset in use: the module's own drivers on the simulated
// sensor kernel, the handset tumbling in the earth's field, in two loops of one
// run measured in alternating slices:
//   - fusion on: every sensor the AP fusion driver (slot 12) serves switched
//     on at its fastest rate (period 0), plus the gyroscope (id 3) at 5 ms;
//   - fusion off: the same physical streams requested directly by the
//     framework: accelerometer (and gyroscope chip) at 5 ms, magnetometer at
//     20 ms.
// CPU time of the polling thread per second, events delivered to the framework
// per second and CPU per delivered event. Two handsets: one with a gyroscope
// chip, one whose kernel names the gyroscope "virtual_gyro" (the virtual
// gyroscope, slot 2, then draws the accelerometer and magnetometer itself).
//   sensor_fusion_bench [seconds per loop]
#include <dlfcn.h>
#include <hardware/sensors.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FusedSensors.h"
#include "SensorContext.h"
#include "SensorList.h"
#include "SensorManager.h"
#include "VendorInterface.h"
#include "sensor_bench_common.h"
#include "sim/handset.h"
#include "sim/handset_motion.h"
#include "sim/sensor_lists.h"
#include "sim/sensor_record.h"
#include "sim/sensor_simulator.h"
#ifdef KV_SENSORLIST_CUST_LIBRARY
#include "sensorlist_cust_tables.h"
#endif

namespace {

constexpr int64_t kMs = 1000000;
constexpr int kApFusionSlot = 12;
constexpr int kAcc = 0, kMag = 1, kGyro = 3;
// Unmeasured polling after each switch: the records queued meanwhile.
constexpr int64_t kSettleNs = 200 * kMs;

// A library loaded by path while this lives, so that the module's load by
// name finds it; nothing when the path is null.
class Preloaded {
 public:
  Preloaded(const char* path, int flags) : handle_(path ? dlopen(path, flags) : nullptr) {}
  ~Preloaded() {
    if (handle_) dlclose(handle_);
  }
  Preloaded(const Preloaded&) = delete;
  Preloaded& operator=(const Preloaded&) = delete;
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_;
};

#ifdef KV_MAGCAL_LIBRARY
const char* const kMagcalLibrary = KV_MAGCAL_LIBRARY;
#else
const char* const kMagcalLibrary = nullptr;
#endif
#ifdef KV_SENSORLIST_CUST_LIBRARY
const char* const kCustomLibrary = KV_SENSORLIST_CUST_LIBRARY;
const char* const kCustomTableEnv = SENSORLIST_CUST_TABLE_ENV;
#else
const char* const kCustomLibrary = nullptr;
const char* const kCustomTableEnv = nullptr;
#endif

struct Request {
  int sensorId;
  int64_t periodNs;
};

// One loop: what the framework asks for, and what it got over its slices.
struct Loop {
  const char* name;
  std::vector<Request> requests;
  sensorbench::SliceTotals totals;
  uint64_t kernelRecords = 0;  // data records the simulated kernel emitted in the slices
  uint64_t accRecords = 0;     // of which the accelerometer's
  long byHandle[256] = {};     // delivered data events by handle

  bool asks(int sensorId) const {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const Request& r) { return r.sensorId == sensorId; });
  }
};

// A fused sensor this bench switches on: served by the AP fusion driver on
// this handset, with events of its own.
bool measured(const FusedSensor& f) {
  return handleToDriver(f.id) == kApFusionSlot && fusedValueCount(f.values) > 0;
}

// Why a fused sensor is left out, for the output.
std::string leftOut() {
  std::string text;
  for (int i = 0; i < kFusedSensorCount; ++i) {
    const FusedSensor& f = fusedSensors()[i];
    if (measured(f)) continue;
    const int slot = handleToDriver(f.id);
    text += " " + std::to_string(f.id) +
            (slot == kApFusionSlot ? " (no events from slot 12)"
                                   : " (slot " + std::to_string(slot) +
                                         (slot == 11 ? ", co-processor fusion)" : ")"));
  }
  return text;
}

std::string idsOf(const Loop& loop) {
  std::string text;
  for (const Request& r : loop.requests)
    text += " " + std::to_string(r.sensorId) + "@" + std::to_string(r.periodNs / kMs) + "ms";
  return text;
}

class Bench {
 public:
  Bench(const char* label, bool hwGyro, double seconds) : label_(label), hwGyro_(hwGyro), seconds_(seconds) {}

  int run() {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    if (handset_) sim_ = kv::sim::SensorSimulator::create(*handset_, &error);
    if (!sim_ || !addDevices(&error)) return fail(error);
    // The module reads the kernel's names only with its customisation library
    // (its default table); it stays loaded until the module is closed.
    if (!hwGyro_ && kCustomTableEnv) unsetenv(kCustomTableEnv);
    Preloaded custom(hwGyro_ ? nullptr : kCustomLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (!hwGyro_ && (!custom.loaded() || !kv::sim::nameGyroscope(*sim_, kv::sim::kVirtualGyroName)))
      return fail("no libsensorlist_cust in this build or no kernel list");
    Preloaded magcal(kMagcalLibrary, RTLD_NOW);

    kv::sim::MotionParams params;  // tumbling through all orientations
    params.turnSeconds = 24 * 3600.0;
    auto motion = std::make_shared<const kv::sim::HandsetMotion>(params);
    if (!kv::sim::playMotion(*sim_, motion, kv::sim::bootTimeNs())) return fail("no motion");

    sensorbench::OpenModule module;
    poll_ = module.poll();
    if (SensorList::getInstance()->hwGyroSupported() != hwGyro_)
      return fail("the module does not see the handset's gyroscope as expected");
    sensorbench::addToManager(listEntries(module));
    buildLoops();
    const bool bound = VendorInterface::getInstance()->isBound();

    switchTo(nullptr, &on_);
    current_ = &on_;
    if (!streaming()) return fail("the simulated kernel does not stream");
    sensorbench::alternateSlices(
        seconds_, [&](int64_t sliceNs) { measureSlice(on_, sliceNs); },
        [&](int64_t sliceNs) { measureSlice(off_, sliceNs); });
    switchTo(current_, nullptr);

    report(bound);
    return 0;
  }

 private:
  int fail(const std::string& why) {
    fprintf(stderr, "sensor_fusion_bench: %s: %s\n", label_, why.c_str());
    return 1;
  }

  // Switches to the loop's requests, polls unmeasured for a while, then
  // measures a slice of the loop.
  void measureSlice(Loop& loop, int64_t sliceNs) {
    switchTo(current_, &loop);
    current_ = &loop;
    sensorbench::SliceTotals settle;
    sensorbench::runSlice(kSettleNs, settle, [&](int64_t) { return pollOnce(nullptr); });
    const sensorbench::SliceTotals before = loop.totals;
    const uint64_t recordsBefore = kernelRecords();
    const uint64_t accBefore = sim_->recordCounts("acc").data;
    sensorbench::runSlice(sliceNs, loop.totals, [&](int64_t) { return pollOnce(&loop); });
    loop.kernelRecords += kernelRecords() - recordsBefore;
    loop.accRecords += sim_->recordCounts("acc").data - accBefore;
    fprintf(stderr, "  [%s] slice %d/%d %-10s %6ld events %8.2f ms CPU\n", label_, ++slice_,
            2 * static_cast<int>(seconds_ + 0.999), loop.name, loop.totals.events - before.events,
            static_cast<double>(loop.totals.cpuNs - before.cpuNs) / 1e6);
  }

  bool addDevices(std::string* error) {
    return sim_->addDevice("acc", error) && sim_->addDevice("mag", error) &&
           (!hwGyro_ || sim_->addDevice("gyro", error));
  }

  // Waits up to a second for the simulated kernel to stream what was asked.
  bool streaming() const {
    for (int tries = 0; tries < 100; ++tries) {
      if (sim_->isStreaming("acc", kAcc) && sim_->isStreaming("mag", kMag) &&
          (!hwGyro_ || sim_->isStreaming("gyro", kGyro)))
        return true;
      usleep(10000);
    }
    return false;
  }

  uint64_t kernelRecords() const {
    uint64_t n = sim_->recordCounts("acc").data + sim_->recordCounts("mag").data;
    return hwGyro_ ? n + sim_->recordCounts("gyro").data : n;
  }

  // The physical sensors at their rate limits and the measured fused sensors,
  // those the announced list does not name.
  static std::vector<sensor_t> listEntries(const sensorbench::OpenModule& module) {
    const struct {
      int id, type;
      int32_t minDelayUs;
    } kPhysical[] = {{kAcc, SENSOR_TYPE_ACCELEROMETER, 5000},
                     {kMag, SENSOR_TYPE_MAGNETIC_FIELD, 20000},
                     {kGyro, SENSOR_TYPE_GYROSCOPE, 5000}};
    std::vector<sensor_t> entries;
    for (const auto& p : kPhysical)
      if (!module.listed(p.id + 1)) entries.push_back(sensorbench::listEntry(p.id, p.type, p.minDelayUs));
    for (int i = 0; i < kFusedSensorCount; ++i) {
      const FusedSensor& f = fusedSensors()[i];
      if (measured(f) && !module.listed(f.id + 1)) entries.push_back(sensorbench::listEntry(f.id, f.type));
    }
    return entries;
  }

  // Fusion on: the fused sensors at period 0 (the driver asks the
  // accelerometer and gyroscope at 5 ms, the magnetometer at 20 ms) and the
  // gyroscope (id 3), the chip's or the virtual one, at 5 ms, so that the
  // kernel streams what it streams with fusion off.
  void buildLoops() {
    on_.name = "fusion on";
    for (int i = 0; i < kFusedSensorCount; ++i)
      if (measured(fusedSensors()[i])) on_.requests.push_back({fusedSensors()[i].id, 0});
    on_.requests.push_back({kGyro, 5 * kMs});
    off_.name = "fusion off";
    off_.requests = {{kAcc, 5 * kMs}, {kMag, 20 * kMs}};
    if (hwGyro_) off_.requests.push_back({kGyro, 5 * kMs});
  }

  // Switches the framework's requests from one loop's to the other's: the new
  // ones first, so that the physical sensors both use stay on throughout.
  void switchTo(const Loop* from, const Loop* to) {
    if (to)
      for (const Request& r : to->requests) {
        if (from && from->asks(r.sensorId)) continue;
        poll_->batch(poll_, r.sensorId + 1, 0, r.periodNs, 0);
        poll_->activate(&poll_->v0, r.sensorId + 1, 1);
      }
    if (from)
      for (const Request& r : from->requests)
        if (!to || !to->asks(r.sensorId)) poll_->activate(&poll_->v0, r.sensorId + 1, 0);
  }

  // One poll__poll; counts the data events by handle when a loop is given.
  long pollOnce(Loop* loop) {
    const int n = std::max(0, poll_->poll(&poll_->v0, events_, SensorManager::kMaxPollEvents));
    if (loop)
      for (int i = 0; i < n; ++i)
        if (events_[i].type != SENSOR_TYPE_META_DATA) ++loop->byHandle[events_[i].sensor & 0xff];
    return n;
  }

  static double perSecond(const Loop& loop, double amount) { return amount / loop.totals.seconds(); }

  void printRow(const Loop& loop) const {
    const sensorbench::SliceTotals& t = loop.totals;
    const double s = t.seconds();
    printf("%-12s %9.0f %10.0f %12.0f %10.0f %9.2f\n", loop.name,
           static_cast<double>(t.events) / s, static_cast<double>(t.calls) / s,
           static_cast<double>(loop.kernelRecords) / s, static_cast<double>(t.cpuNs) / 1e3 / s,
           static_cast<double>(t.cpuNs) / 1e3 / static_cast<double>(std::max(1L, t.events)));
  }

  void printByHandle(const Loop& loop) const {
    printf("  %-10s events/s by sensor id:", loop.name);
    for (int handle = 1; handle < 256; ++handle)
      if (loop.byHandle[handle])
        printf(" %d:%.0f", handle - 1, static_cast<double>(loop.byHandle[handle]) / loop.totals.seconds());
    printf("\n");
  }

  void report(bool bound) const {
    printf("\n%s: magnetometer library %s\n", label_,
           bound ? "bound" : "NOT bound (the fused values are zeros, its work is missing)");
    printf("  fusion on :%s (id@period)\n", idsOf(on_).c_str());
    printf("  fusion off:%s\n", idsOf(off_).c_str());
    printf("  fused sensors left out:%s\n", leftOut().c_str());
    printf("  %.1f s per loop in alternating 1 s slices; CPU of the polling thread\n", seconds_);
    printf("%-12s %9s %10s %12s %10s %9s\n", "loop", "events/s", "wakeups/s", "kernel rec/s",
           "CPU us/s", "us/event");
    printRow(on_);
    printRow(off_);
    const double onCpu = perSecond(on_, static_cast<double>(on_.totals.cpuNs) / 1e3);
    const double offCpu = perSecond(off_, static_cast<double>(off_.totals.cpuNs) / 1e3);
    const double extraEvents = perSecond(on_, static_cast<double>(on_.totals.events)) -
                               perSecond(off_, static_cast<double>(off_.totals.events));
    const double accRate = perSecond(on_, static_cast<double>(on_.accRecords));
    printf("fusion costs %+.0f us CPU per second (x%.2f): %+.1f us per accelerometer sample, "
           "%+.2f us per extra delivered event\n",
           onCpu - offCpu, onCpu / std::max(1.0, offCpu), (onCpu - offCpu) / std::max(1.0, accRate),
           (onCpu - offCpu) / std::max(1.0, extraEvents));
    printByHandle(on_);
    printByHandle(off_);
  }

  const char* label_;
  bool hwGyro_;
  double seconds_;
  // The simulator goes before the handset's tree.
  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<kv::sim::SensorSimulator> sim_;
  sensors_poll_device_1* poll_ = nullptr;
  Loop on_, off_;
  const Loop* current_ = nullptr;  // whose requests are switched on
  int slice_ = 0;
  sensors_event_t events_[SensorManager::kMaxPollEvents];
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 5.0;
  if (!(seconds > 0)) {
    fprintf(stderr, "usage: sensor_fusion_bench [seconds per loop]\n");
    return 2;
  }
  int failed = 0;
  {
    Bench chip("handset with a gyroscope chip", true, seconds);
    failed += chip.run();
  }
  {
    Bench virt("handset with the virtual gyroscope", false, seconds);
    failed += virt.run();
  }
  return failed ? 1 : 0;
}
