// Direct report channels, in two measurements, each beside its floor measured
// in the same run, in interleaved rounds so that both see the same load:
//   - the ring: LockfreeBuffer::write of one event and of a 128-event burst
//     into an ashmem mapping of 256 slots (the writes wrap), against a plain
//     memcpy of the same bytes into the same mapping, and against memcpy with
//     the two full fences the ring places around each counter;
//   - delivery: SensorManager::parsePollData on 128 accelerometer events,
//     with one and with four ashmem channels configured for the accelerometer,
//     against the same call with no channel configured; heap allocations
//     counted on the calling thread.
//   direct_channel_bench [rounds]
#include <cutils/ashmem.h>
#include <cutils/native_handle.h>
#include <hardware/sensors.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <vector>

// TSan does not model fences and GCC says so; the other side of these fences
// is a reader in another process, which TSan does not see either.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include "DirectChannelManager.h"
#include "LockfreeBuffer.h"
#include "SensorContext.h"
#include "SensorList.h"
#include "SensorManager.h"
#include "allocation_counter.h"
#include "fake_driver.h"
#include "sensor_bench_common.h"
#include "sim/handset.h"

namespace {

constexpr size_t kSlots = 256;
constexpr size_t kRegionBytes = kSlots * sizeof(sensors_event_t);
constexpr int kBurst = 128;
constexpr int kAcc = 0;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Keeps the compiler from dropping or merging stores into the mapping.
inline void clobber() { asm volatile("" ::: "memory"); }

// An ashmem region and a native handle giving away a duplicate of its
// descriptor, as a client hands memory to the module; mapped here too, for
// the ring measurement and to check what the channel received.
class Region {
 public:
  Region() : fd_(ashmem_create_region("direct_bench", kRegionBytes)) {
    handle_ = native_handle_create(1, 0);
    handle_->data[0] = fd_ >= 0 ? dup(fd_) : -1;
    if (fd_ >= 0) {
      void* view = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
      if (view != MAP_FAILED) view_ = static_cast<unsigned char*>(view);
    }
  }
  ~Region() {
    if (view_) munmap(view_, kRegionBytes);
    native_handle_delete(handle_);  // the duplicate is the channel's
    if (fd_ >= 0) close(fd_);
  }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  bool ok() const { return view_ != nullptr; }
  unsigned char* view() const { return view_; }
  sensors_direct_mem_t mem() const {
    return {SENSOR_DIRECT_MEM_TYPE_ASHMEM, SENSOR_DIRECT_FMT_SENSORS_EVENT, kRegionBytes, handle_};
  }
  // The largest counter in the ring: the number of events written so far
  // (while fewer than 2^31).
  uint32_t highestCounter() const {
    uint32_t best = 0;
    for (size_t slot = 0; slot < kSlots; ++slot) {
      int32_t c;
      memcpy(&c, view_ + slot * sizeof(sensors_event_t) + LockfreeBuffer::kCounterOffset, sizeof c);
      best = std::max(best, static_cast<uint32_t>(c));
    }
    return best;
  }

 private:
  int fd_;
  native_handle_t* handle_ = nullptr;
  unsigned char* view_ = nullptr;
};

// 128 accelerometer events as the poll context hands them to the manager:
// the sensor field holds the handle (id + 1).
std::vector<sensors_event_t> accelerometerEvents() {
  std::vector<sensors_event_t> events(kBurst);
  for (int k = 0; k < kBurst; ++k) {
    sensors_event_t& e = events[static_cast<size_t>(k)];
    memset(&e, 0, sizeof e);
    e.version = sizeof e;
    e.sensor = kAcc + 1;
    e.type = SENSOR_TYPE_ACCELEROMETER;
    e.timestamp = 1000000 + k;
    e.data[0] = static_cast<float>(k);
    e.data[1] = 0.5f;
    e.data[2] = 9.81f;
  }
  return events;
}

// Best and median of a set of per-round figures.
struct Summary {
  double best;
  double median;
};
Summary summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2]};
}

// --- the ring ------------------------------------------------------------------

// Plain copies of events into the mapping, slot after slot, wrapping like the ring.
class PlainRing {
 public:
  explicit PlainRing(unsigned char* slots) : slots_(slots) {}
  void write(const sensors_event_t* events, size_t count) {
    while (count > 0) {
      const size_t run = std::min(count, kSlots - index_);
      memcpy(slots_ + index_ * sizeof(sensors_event_t), events, run * sizeof(sensors_event_t));
      clobber();
      events += run;
      count -= run;
      index_ = (index_ + run) % kSlots;
    }
  }

 private:
  unsigned char* slots_;
  size_t index_ = 0;
};

// The plain copy of each event with a full fence before and after its
// counter word: the ring's barriers without the rest of its work.
class FencedRing {
 public:
  explicit FencedRing(unsigned char* slots) : slots_(slots) {}
  void write(const sensors_event_t* events, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      unsigned char* slot = slots_ + index_ * sizeof(sensors_event_t);
      memcpy(slot, &events[i], sizeof(sensors_event_t));
      std::atomic_thread_fence(std::memory_order_seq_cst);
      __atomic_store_n(reinterpret_cast<int32_t*>(slot + LockfreeBuffer::kCounterOffset),
                       counter_++, __ATOMIC_RELAXED);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (++index_ == kSlots) index_ = 0;
    }
  }

 private:
  unsigned char* slots_;
  size_t index_ = 0;
  int32_t counter_ = 1;
};

// ns per event of `events` events written `perCall` at a time.
template <typename Ring>
double timeWrites(Ring& ring, const sensors_event_t* source, int perCall, int events) {
  const int calls = events / perCall;
  const int64_t start = nowNs();
  for (int c = 0; c < calls; ++c) {
    // The single-event writes walk through the 128 prepared events.
    ring.write(source + (perCall == 1 ? (c & (kBurst - 1)) : 0), static_cast<size_t>(perCall));
    clobber();
  }
  return static_cast<double>(nowNs() - start) / (static_cast<double>(calls) * perCall);
}

int runRing(int rounds) {
  Region region;
  if (!region.ok()) {
    fprintf(stderr, "direct_channel_bench: cannot create or map an ashmem region\n");
    return 1;
  }
  const std::vector<sensors_event_t> events = accelerometerEvents();
  LockfreeBuffer ring(region.view(), kRegionBytes);
  PlainRing plain(region.view());
  FencedRing fenced(region.view());
  constexpr int kEventsPerRound = 1 << 16;  // 256 laps of the ring

  printf("Ring: %d-slot ashmem mapping (%zu bytes), %d events per round and writer, %d rounds\n",
         static_cast<int>(kSlots), kRegionBytes, kEventsPerRound, rounds);
  printf("%-10s %-26s %10s %10s %14s\n", "events", "writer", "best ns/ev", "median", "ratio (median)");
  for (int perCall : {1, kBurst}) {
    std::vector<double> ringNs, plainNs, fencedNs, ratios, fencedRatios;
    for (int round = 0; round < rounds; ++round) {
      const double r = timeWrites(ring, events.data(), perCall, kEventsPerRound);
      const double p = timeWrites(plain, events.data(), perCall, kEventsPerRound);
      const double f = timeWrites(fenced, events.data(), perCall, kEventsPerRound);
      ringNs.push_back(r);
      plainNs.push_back(p);
      fencedNs.push_back(f);
      ratios.push_back(r / p);
      fencedRatios.push_back(f / p);
    }
    const Summary r = summarize(ringNs), p = summarize(plainNs), f = summarize(fencedNs);
    const Summary ratio = summarize(ratios), fencedRatio = summarize(fencedRatios);
    const char* label = perCall == 1 ? "1" : "128 burst";
    printf("%-10s %-26s %10.1f %10.1f %14.2f\n", label, "LockfreeBuffer::write", r.best, r.median,
           ratio.median);
    printf("%-10s %-26s %10.1f %10.1f %14s\n", label, "memcpy", p.best, p.median, "1");
    printf("%-10s %-26s %10.1f %10.1f %14.2f\n", label, "memcpy + 2 full fences", f.best, f.median,
           fencedRatio.median);
  }
  printf("ratio: per round against memcpy of that round, median over rounds\n");
  return 0;
}

// --- delivery: parsePollData to the channels --------------------------------------

// A manager with a poll context of fake drivers, an accelerometer in its list
// and the direct channels' manager; torn down in the order the module's tests use.
class Module {
 public:
  bool open(std::string* error) {
    handset_ = kv::sim::Handset::createBare(error);
    if (!handset_) return false;
    context_ = sensors_poll_context_t::getInstance();
    manager_ = SensorManager::getInstance();
    native_ = manager_->createSensorConnection(15);
    manager_->setNativeConnection(native_);
    manager_->setSensorContext(context_);
    const sensor_t acc = sensorbench::listEntry(kAcc, SENSOR_TYPE_ACCELEROMETER);
    manager_->addSensorsList(&acc, 1);
    direct_ = DirectChannelManager::getInstance();
    return true;
  }
  ~Module() {
    if (!handset_) return;
    DirectChannelManager::destroyInstance();
    delete sensors_poll_context_t::contextInstance;
    manager_->removeSensorConnection(native_);
    SensorManager::destroyInstance();
    SensorList::destroyInstance();
  }
  SensorManager* manager() const { return manager_; }
  DirectChannelManager* direct() const { return direct_; }

 private:
  std::unique_ptr<kv::sim::Handset> handset_;
  FakeDrivers fakes_;
  sensors_poll_context_t* context_ = nullptr;
  SensorManager* manager_ = nullptr;
  SensorConnection* native_ = nullptr;
  DirectChannelManager* direct_ = nullptr;
};

struct CallResult {
  double nsPerEvent;
  long allocations;  // over all calls of the round
};

CallResult timeCalls(SensorManager* manager, sensors_event_t* out, const sensors_event_t* events,
                     int calls) {
  tAllocations = 0;
  tCounting = true;
  const int64_t start = nowNs();
  for (int c = 0; c < calls; ++c) manager->parsePollData(out, events, kBurst);
  const int64_t elapsed = nowNs() - start;
  tCounting = false;
  return {static_cast<double>(elapsed) / (static_cast<double>(calls) * kBurst), tAllocations};
}

int runDelivery(int rounds) {
  Module module;
  std::string error;
  if (!module.open(&error)) {
    fprintf(stderr, "direct_channel_bench: %s\n", error.c_str());
    return 1;
  }
  DirectChannelManager* direct = module.direct();
  Region regions[4];
  int channels[4];
  for (int i = 0; i < 4; ++i) {
    const sensors_direct_mem_t mem = regions[i].mem();
    channels[i] = regions[i].ok() ? direct->addDirectChannel(&mem) : -1;
    if (channels[i] <= 0) {
      fprintf(stderr, "direct_channel_bench: channel %d refused (%d)\n", i, channels[i]);
      return 1;
    }
  }
  // Asks for the accelerometer on the first `wanted` channels, stops it on the others.
  auto configure = [&](int wanted) {
    for (int i = 0; i < 4; ++i) {
      const int level = i < wanted ? SENSOR_DIRECT_RATE_FAST : SENSOR_DIRECT_RATE_STOP;
      const int r = direct->configDirectReport(kAcc, channels[i], level);
      if (r < 0) return false;
    }
    return true;
  };

  const std::vector<sensors_event_t> events = accelerometerEvents();
  sensors_event_t out[kBurst];
  constexpr int kCalls = 2000;
  const int cases[] = {0, 1, 4};
  std::vector<double> ns[3];
  long allocations[3] = {};
  uint32_t expected[4] = {};
  // Warm-up: each state once, unmeasured.
  for (int c = 0; c < 3; ++c) {
    if (!configure(cases[c])) {
      fprintf(stderr, "direct_channel_bench: the accelerometer was refused\n");
      return 1;
    }
    timeCalls(module.manager(), out, events.data(), 10);
    for (int i = 0; i < cases[c]; ++i) expected[i] += 10 * kBurst;
  }
  for (int round = 0; round < rounds; ++round) {
    for (int c = 0; c < 3; ++c) {
      configure(cases[c]);
      const CallResult r = timeCalls(module.manager(), out, events.data(), kCalls);
      ns[c].push_back(r.nsPerEvent);
      allocations[c] = std::max(allocations[c], r.allocations);
      for (int i = 0; i < cases[c]; ++i) expected[i] += kCalls * kBurst;
    }
  }
  configure(0);

  printf("\nDelivery: SensorManager::parsePollData on %d accelerometer events, %d calls per round\n"
         "and case, %d rounds; channels of %d slots asking for the accelerometer at the fast level\n",
         kBurst, kCalls, rounds, static_cast<int>(kSlots));
  printf("%-12s %10s %10s %14s %12s %16s\n", "channels", "best ns/ev", "median", "median - none",
         "ns/ev/chan", "allocs per call");
  const Summary none = summarize(ns[0]);
  for (int c = 0; c < 3; ++c) {
    const Summary s = summarize(ns[c]);
    const double extra = s.median - none.median;
    char perChannel[32] = "-";
    if (cases[c] > 0) snprintf(perChannel, sizeof perChannel, "%.1f", extra / cases[c]);
    printf("%-12s %10.1f %10.1f %14.1f %12s %16.3f\n",
           cases[c] == 0 ? "none (floor)" : std::to_string(cases[c]).c_str(), s.best, s.median,
           extra, perChannel, static_cast<double>(allocations[c]) / kCalls);
  }
  bool whole = true;
  for (int i = 0; i < 4; ++i) {
    const uint32_t got = regions[i].highestCounter();
    if (got != expected[i]) {
      whole = false;
      printf("channel %d: %u events written, %u expected\n", channels[i], got, expected[i]);
    }
  }
  printf("every event reached every channel asking for it: %s\n", whole ? "yes" : "NO");
  return whole ? 0 : 1;
}

}  // namespace


int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 20;
  if (rounds <= 0) {
    fprintf(stderr, "usage: direct_channel_bench [rounds]\n");
    return 2;
  }
  if (runRing(rounds) != 0) return 1;
  return runDelivery(rounds);
}
