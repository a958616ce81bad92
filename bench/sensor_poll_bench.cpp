// Event path from simulated misc devices through the module's poll entry
// point, in two measurements, each beside its floor measured in the same run:
//   - throughput: records queued in FIFOs, drained through the module with
//     pattern drivers, against plain read() of the same records;
//   - a handset in use: the module's own drivers on the simulated sensor
//     kernel with a realistic mix of streams in real time, against a loop
//     that only poll()s and read()s the same FIFOs while the same streams run;
//     CPU time of the polling thread per second and the delivery latency from
//     the record's timestamp to the return of the poll call.
//   sensor_poll_bench [rounds] [mix seconds]
// Rounds 0 skips the throughput measurement, mix seconds 0 the mix.
#include <errno.h>
#include <fcntl.h>
#include <hardware/sensors.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "PhysicalSensor.h"
#include "SensorContext.h"
#include "SensorManager.h"
#include "allocation_counter.h"  // the measuring thread's only: the simulator thread allocates as it emits
#include "sensor_bench_common.h"
#include "sim/handset.h"
#include "sim/sensor_record.h"
#include "sim/sensor_simulator.h"
#if __has_include("sim/sensor_scenes.h")
#include "sim/sensor_scenes.h"
#define KV_BENCH_HAS_SCENES 1
#endif

namespace {

using sensorbench::OpenModule;

// A descriptor owned by the bench.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// --- throughput: queued records through pattern drivers ----------------------

struct Device {
  const char* misc;
  const char* prefix;
  int driverIndex;
  int sensorId;
  int type;
};
// Accelerometer, light and pressure: three listed sensors on three slots.
const Device kDevices[] = {
    {"m_acc_misc", "acc", 0, 0, SENSOR_TYPE_ACCELEROMETER},
    {"m_als_misc", "als", 3, 4, SENSOR_TYPE_LIGHT},
    {"m_baro_misc", "baro", 5, 5, SENSOR_TYPE_PRESSURE},
};
PhysicalSensorDesc gDescs[3];
std::string gPaths[3][2];

// A plain pattern driver for each benchmark device.
class BenchSensor : public PhysicalSensor {
 public:
  explicit BenchSensor(const PhysicalSensorDesc& desc) : PhysicalSensor(desc) { readDivisor("read dev err"); }
  int enable(int32_t, int en) override { return writeAttribute("active", attr::activeFlag(en)); }
  int batch(int id, int flags, int64_t p, int64_t l) override {
    return writeAttribute("batch", attr::batch(id, flags, p, l));
  }
  int flush(int id) override { return writeAttribute("flush", attr::flush(id)); }

 protected:
  bool convertData(const sensor_event& r) override {
    startDataEvent(r.timestamp);
    scaleWords(r, 3);
    return true;
  }
};

SensorBase* benchDriver(int index, bool hwGyro) {
  for (int i = 0; i < 3; ++i)
    if (kDevices[i].driverIndex == index) return new BenchSensor(gDescs[i]);
  return sensors_poll_context_t::createDefaultDriver(index, hwGyro);
}

// Fills a FIFO with n records of one sensor (the pipe is sized to hold them).
void fill(int fd, int8_t sensorId, int n) {
  std::vector<sensor_event> records(static_cast<size_t>(n));
  memset(records.data(), 0, records.size() * sizeof(sensor_event));
  for (auto& r : records) {
    r.handle = sensorId;
    r.word[2] = 9807;
  }
  const char* p = reinterpret_cast<const char*>(records.data());
  size_t left = records.size() * sizeof(sensor_event);
  while (left > 0) {
    ssize_t w = write(fd, p, left);
    if (w <= 0) break;
    p += w;
    left -= static_cast<size_t>(w);
  }
}

struct Result {
  double nsPerEvent;
  long allocationsPerCall;
};

// Fills the active devices' FIFOs, then times draining them with readSome;
// the best of `rounds` rounds.
template <typename ReadFn>
Result measure(int devices, const std::vector<Fd>& fds, int perDevice, int rounds, ReadFn readSome) {
  double best = 1e30;
  long allocations = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < devices; ++i) fill(fds[i].get(), static_cast<int8_t>(kDevices[i].sensorId), perDevice);
    const long total = static_cast<long>(devices) * perDevice;
    long got = 0, calls = 0;
    tAllocations = 0;
    tCounting = true;
    int64_t start = nowNs();
    while (got < total) {
      got += readSome();
      ++calls;
    }
    int64_t elapsed = nowNs() - start;
    tCounting = false;
    best = std::min(best, static_cast<double>(elapsed) / static_cast<double>(got));
    allocations = std::max(allocations, tAllocations / std::max(1L, calls));
  }
  return {best, allocations};
}

int runThroughput(int rounds) {
  const int perDevice = 25000;  // records queued per device and round
  kv::sim::HandsetOptions options;
  options.stageImage = false;
  std::string error;
  auto handset = kv::sim::Handset::create(options, &error);
  if (!handset) {
    fprintf(stderr, "sensor_poll_bench: %s\n", error.c_str());
    return 1;
  }
  std::vector<Fd> writeFds;
  for (int i = 0; i < 3; ++i) {
    const Device& d = kDevices[i];
    gPaths[i][0] = std::string("/dev/") + d.misc;
    gPaths[i][1] = std::string("/sys/class/sensor/") + d.misc + "/";
    gDescs[i] = describeSensor("Bench", gPaths[i][0].c_str(), gPaths[i][1].c_str(), d.prefix, 128,
                               d.sensorId, d.type);
    mkfifo(handset->hostPath(gPaths[i][0]).c_str(), 0666);
    for (const char* attr : {"active", "batch", "flush"})
      handset->writeFile(gPaths[i][1] + d.prefix + attr, strcmp(attr, "active") ? "" : "1000");
    writeFds.emplace_back(open(handset->hostPath(gPaths[i][0]).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    fcntl(writeFds.back().get(), F_SETPIPE_SZ, 1 << 20);
  }

  sensors_poll_context_t::sDriverFactory = benchDriver;
  OpenModule module;
  sensors_poll_context_t::sDriverFactory = sensors_poll_context_t::createDefaultDriver;
  sensors_poll_device_1* poll = module.poll();

  printf("Throughput: %d rounds of %d records per device, 128-event arrays, best round\n", rounds,
         perDevice);
  printf("%-8s %14s %14s %14s %8s %12s\n", "sensors", "module ns/ev", "raw read ns/ev",
         "module ev/s", "ratio", "allocs/call");
  for (int active = 1; active <= 3; active += 2) {
    for (int i = 0; i < active; ++i) {
      poll->batch(poll, kDevices[i].sensorId + 1, 0, 5000000, 0);
      poll->activate(&poll->v0, kDevices[i].sensorId + 1, 1);
    }
    sensors_event_t buffer[128];
    Result moduleResult = measure(active, writeFds, perDevice, rounds, [&] {
      return static_cast<long>(poll->poll(&poll->v0, buffer, 128));
    });
    for (int i = 0; i < active; ++i) poll->activate(&poll->v0, kDevices[i].sensorId + 1, 0);
    // The floor: the same FIFOs read into a buffer, one device after another,
    // 128 records a call.
    sensor_event raw[128];
    int next = 0;
    Result floor = measure(active, writeFds, perDevice, rounds, [&] {
      long n = 0;
      for (int tries = 0; tries < active && n == 0; ++tries) {
        ssize_t r = read(writeFds[next].get(), raw, sizeof raw);
        next = (next + 1) % active;
        if (r > 0) n = r / static_cast<long>(sizeof(sensor_event));
      }
      return n;
    });
    printf("%-8d %14.1f %14.1f %14.0f %8.2f %12ld\n", active, moduleResult.nsPerEvent,
           floor.nsPerEvent, 1e9 / moduleResult.nsPerEvent,
           moduleResult.nsPerEvent / floor.nsPerEvent, moduleResult.allocationsPerCall);
  }
  return 0;
}

// --- a handset in use: the module's drivers on the simulated kernel ----------

constexpr int64_t kMs = 1000000;

struct MixStream {
  const char* device;  // simulator device
  int sensorId;
  int type;
  int64_t periodNs;
  int64_t latencyNs;  // maximum report latency asked for
  bool continuous;    // its events carry the record's timestamp
};
// On-change sensors are asked for the framework's normal rate (200 ms); the
// kernel sends a record per period and the scenes emit only on a change.
const MixStream kMix[] = {
    {"acc", 0, SENSOR_TYPE_ACCELEROMETER, 5 * kMs, 100 * kMs, true},
    {"gyro", 3, SENSOR_TYPE_GYROSCOPE, 5 * kMs, 100 * kMs, true},
    {"mag", 1, SENSOR_TYPE_MAGNETIC_FIELD, 20 * kMs, 0, true},
    {"als", 4, SENSOR_TYPE_LIGHT, 200 * kMs, 0, false},
    {"ps", 7, SENSOR_TYPE_PROXIMITY, 200 * kMs, 0, false},
    {"step_c", 17, SENSOR_TYPE_STEP_DETECTOR, 200 * kMs, 0, false},
    {"step_c", 18, SENSOR_TYPE_STEP_COUNTER, 200 * kMs, 0, false},
};
// The devices the mix reads, each once.
const char* const kMixDevices[] = {"acc", "gyro", "mag", "als", "ps", "step_c"};

bool continuousId(int sensorId) {
  for (const MixStream& s : kMix)
    if (s.sensorId == sensorId) return s.continuous;
  return false;
}

// What one loop did over its slices.
struct LoopStats {
  sensorbench::SliceTotals totals;
  long onChange = 0;  // events of the on-change sensors (no latency taken)
  long allocations = 0;
  std::vector<int64_t> latencies;  // ns, continuous sensors; reserved up front
  long unrecorded = 0;             // latencies beyond the reserved room

  void addLatency(int64_t ns) {
    if (latencies.size() < latencies.capacity()) latencies.push_back(ns);
    else ++unrecorded;
  }
  double percentileUs(double p) {
    if (latencies.empty()) return 0;
    size_t k = std::min(latencies.size() - 1, static_cast<size_t>(p * static_cast<double>(latencies.size())));
    std::nth_element(latencies.begin(), latencies.begin() + static_cast<long>(k), latencies.end());
    return static_cast<double>(latencies[k]) / 1e3;
  }
  double maxUs() const {
    return latencies.empty() ? 0 : static_cast<double>(*std::max_element(latencies.begin(), latencies.end())) / 1e3;
  }
};

// Runs one slice of `sliceNs`: pass(take) waits for one wake-up, hands each
// event it delivered to take (sensor id, timestamp, time of return) and
// answers how many there were; the slice ends with the first return after its
// end. Events stamped before the slice began waited for the other loop and are
// counted but not timed.
template <typename Pass>
void runSlice(int64_t sliceNs, LoopStats& stats, Pass pass) {
  tAllocations = 0;
  tCounting = true;
  sensorbench::runSlice(sliceNs, stats.totals, [&](int64_t start) {
    return pass([&](int sensorId, int64_t timestamp, int64_t returned) {
      if (!continuousId(sensorId)) ++stats.onChange;
      else if (timestamp >= start) stats.addLatency(returned - timestamp);
    });
  });
  tCounting = false;
  stats.allocations += tAllocations;
}

// The floor: one poll() over the FIFOs, then a read() of every ready one into
// the room left of a 128-record array.
int floorWake(pollfd* fds, size_t n, kv::sim::SensorRecord* records) {
  int ready;
  do {
    ready = ::poll(fds, n, -1);
  } while (ready < 0 && errno == EINTR);
  size_t got = 0;
  for (size_t i = 0; i < n && ready > 0; ++i) {
    if (!(fds[i].revents & POLLIN)) continue;
    const size_t room = SensorManager::kMaxPollEvents - got;
    if (room == 0) break;
    ssize_t r = read(fds[i].fd, records + got, room * sizeof(kv::sim::SensorRecord));
    if (r > 0) got += static_cast<size_t>(r) / sizeof(kv::sim::SensorRecord);
  }
  return static_cast<int>(got);
}

// The mix's sensors the default list does not name (magnetometer, gyroscope,
// step detector and counter), listed to the manager as a handset's list would
// name them, so that the framework's own entry points switch them on and the
// native client receives their events.
std::vector<sensor_t> unlistedEntries(const OpenModule& module) {
  std::vector<sensor_t> entries;
  for (const MixStream& s : kMix)
    if (!module.listed(s.sensorId + 1)) entries.push_back(sensorbench::listEntry(s.sensorId, s.type));
  return entries;
}

void printRow(const char* name, LoopStats& s) {
  const sensorbench::SliceTotals& t = s.totals;
  const double seconds = t.seconds();
  printf("%-22s %8.0f %9.0f %11.0f %8.2f %9.1f %9.1f %9.1f %8.3f\n", name,
         static_cast<double>(t.events) / seconds, static_cast<double>(t.calls) / seconds,
         static_cast<double>(t.cpuNs) / 1e3 / seconds,
         static_cast<double>(t.cpuNs) / 1e3 / static_cast<double>(std::max(1L, t.events)),
         s.percentileUs(0.50), s.percentileUs(0.99), s.maxUs(),
         static_cast<double>(s.allocations) / static_cast<double>(std::max(1L, t.calls)));
}

int runMix(double seconds) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  std::unique_ptr<kv::sim::SensorSimulator> sim;
  if (handset) sim = kv::sim::SensorSimulator::create(*handset, &error);
  if (!sim || !sim->addAllDevices(&error)) {
    fprintf(stderr, "sensor_poll_bench: %s\n", error.c_str());
    return 1;
  }
  const char* scene = "table (no walk scenes in this build)";
#ifdef KV_BENCH_HAS_SCENES
  const int64_t sceneStart = kv::sim::bootTimeNs();
  sim->setScene("step_c", kv::sim::walkScene(kv::sim::kLivelyStepsPerSecond, sceneStart));
  sim->setScene("ps", kv::sim::proximityToggleScene(kv::sim::kLivelyProximitySeconds, sceneStart));
  sim->setScene("als", kv::sim::lightScene(sceneStart));
  scene = "walk, proximity toggling, light steps";
#endif

  OpenModule module;
  sensors_poll_device_1* poll = module.poll();
  sensorbench::addToManager(unlistedEntries(module));
  // The simulated kernel may merge two writes to one attribute that come
  // closer together than it reacts (the step detector's and counter's share
  // their files): each switch waits until its write was seen.
  auto settled = [&](auto call) {
    const size_t before = sim->attributeWrites().size();
    call();
    sim->waitForWrites(before + 1, std::chrono::milliseconds(500));
  };
  for (const MixStream& s : kMix) {
    settled([&] { poll->batch(poll, s.sensorId + 1, 0, s.periodNs, s.latencyNs); });
    settled([&] { poll->activate(&poll->v0, s.sensorId + 1, 1); });
  }

  std::vector<Fd> fifos;
  std::vector<pollfd> fds;
  for (const char* device : kMixDevices) {
    fifos.emplace_back(open(sim->devicePath(device).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fifos.back().get() < 0) {
      fprintf(stderr, "sensor_poll_bench: cannot open %s\n", sim->devicePath(device).c_str());
      return 1;
    }
    fds.push_back({fifos.back().get(), POLLIN, 0});
  }

  sensors_event_t events[SensorManager::kMaxPollEvents];
  kv::sim::SensorRecord records[SensorManager::kMaxPollEvents];
  // The module: one poll__poll; the time of return is taken before the
  // events are looked at.
  auto modulePass = [&](auto take) {
    const int n = std::max(0, poll->poll(&poll->v0, events, SensorManager::kMaxPollEvents));
    const int64_t returned = kv::sim::bootTimeNs();
    for (int i = 0; i < n; ++i)
      if (events[i].type != SENSOR_TYPE_META_DATA)
        take(events[i].sensor - 1, events[i].timestamp, returned);
    return static_cast<long>(n);
  };
  auto floorPass = [&](auto take) {
    const int n = floorWake(fds.data(), fds.size(), records);
    const int64_t returned = kv::sim::bootTimeNs();
    for (int i = 0; i < n; ++i) take(records[i].handle, records[i].timestamp, returned);
    return static_cast<long>(n);
  };

  // Settling: the first records after switching on, unmeasured.
  {
    LoopStats settle;
    settle.latencies.reserve(4096);
    runSlice(300 * kMs, settle, modulePass);
  }

  LoopStats moduleStats, floorStats;
  const size_t room = static_cast<size_t>(seconds * 2000) + 4096;  // about 4 times the rate
  moduleStats.latencies.reserve(room);
  floorStats.latencies.reserve(room);
  // Alternating slices of up to a second, so that both loops see the same
  // load of the machine.
  sensorbench::alternateSlices(
      seconds, [&](int64_t sliceNs) { runSlice(sliceNs, moduleStats, modulePass); },
      [&](int64_t sliceNs) { runSlice(sliceNs, floorStats, floorPass); });
  for (const MixStream& s : kMix) poll->activate(&poll->v0, s.sensorId + 1, 0);

  printf("\nMix: acc + gyro 200 Hz / 100 ms batch, mag 50 Hz, light + proximity on change,\n"
         "step detector + counter; scenes: %s.\n"
         "%.1f s per loop in alternating 1 s slices; latency of the continuous sensors'\n"
         "events, record timestamp to the return of the poll call; CPU of the polling thread.\n",
         scene, seconds);
  printf("%-22s %8s %9s %11s %8s %9s %9s %9s %8s\n", "loop", "events/s", "wakeups/s", "CPU us/s",
         "us/event", "p50 us", "p99 us", "max us", "allocs");
  printRow("module poll__poll", moduleStats);
  printRow("floor poll()+read()", floorStats);
  printf("on-change events: module %ld, floor %ld records; latencies not recorded: %ld, %ld\n",
         moduleStats.onChange, floorStats.onChange, moduleStats.unrecorded, floorStats.unrecorded);
  return 0;
}

}  // namespace


int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 20;
  const double mixSeconds = argc > 2 ? atof(argv[2]) : 5.0;
  if (rounds > 0 && runThroughput(rounds) != 0) return 1;
  if (mixSeconds > 0 && runMix(mixSeconds) != 0) return 1;
  return 0;
}
