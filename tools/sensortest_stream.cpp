/*
 * runStream batches and activates each requested sensor, then drains a ModulePoller for the
 * requested seconds, passing every event through one lambda that prints it and adds it to a
 * per-handle Summary. With flushAtEnd it flushes each sensor that is not one-shot and waits up to
 * kAnswerSeconds for every answer. It then stops the poller with a flush of a wakeable sensor,
 * deactivates the sensors only if the thread ended, and prints the totals.
 */
#include "sensortest_stream.h"

#include <inttypes.h>
#include <stdio.h>
#include <utils/SystemClock.h>

#include <map>
#include <set>

#include "sensortest_poller.h"

namespace {

// Per-handle totals: first and last are event timestamps in nanoseconds, and latencies are the
// elapsed-realtime clock at drain time minus each timestamp.
struct Summary {
  uint64_t count = 0;
  int64_t first = 0;
  int64_t last = 0;
  double latencySumMs = 0;
  double latencyMaxMs = 0;
  uint64_t flushes = 0;
};

const sensor_t* findSensor(const sensor_t* list, int count, int handle) {
  for (int i = 0; i < count; ++i)
    if (list[i].handle == handle) return &list[i];
  return nullptr;
}

bool oneShot(const sensor_t& s) {
  // True when the reporting-mode field of flags is 2; such sensors are skipped for flushing and
  // for waking the poll.
  return ((s.flags & SENSOR_FLAG_MASK_REPORTING_MODE) >> SENSOR_FLAG_SHIFT_REPORTING_MODE) == 2;
}

std::string handles(const std::set<int>& set) {
  std::string text;
  // Comma-separated in ascending order, since std::set iterates sorted: {5,1} gives "1,5".
  for (int h : set) text += (text.empty() ? "" : ",") + std::to_string(h);
  return text;
}

void printEvent(const sensors_event_t& e, int64_t now) {
  if (e.type == SENSOR_TYPE_META_DATA) {
    printf("flush complete  handle=%d  t=%" PRId64 "\n", e.meta_data.sensor, e.timestamp);
    return;
  }
  printf("handle=%-3d type=%-3d t=%" PRId64 "  [%9.4f %9.4f %9.4f]  accuracy=%d  delay=%.2fms\n",
         e.sensor, e.type, e.timestamp, e.data[0], e.data[1], e.data[2], e.acceleration.status,
         static_cast<double>(now - e.timestamp) / 1e6);
}

std::string noKernelHint(const std::string& root) {
  // An empty root gives no hint, so the message ends after naming what it waited for.
  return root.empty() ? std::string()
                      : "; is a simulated kernel serving " + root + " (kv-sensorsim --root " + root + ")?";
}

}  // namespace

int wakeableHandle(const sensor_t* list, int count, int preferred) {
  const sensor_t* s = findSensor(list, count, preferred);
  if (s && !oneShot(*s)) return preferred;
  for (int i = 0; i < count; ++i)
    if (!oneShot(list[i])) return list[i].handle;
  return 0;
}

bool stopPoller(ModulePoller& poller, sensors_poll_device_1* dev, int handle, const std::string& root) {
  const auto deadline = ModulePoller::Clock::now() + std::chrono::seconds(kAnswerSeconds);
  if (poller.stop([&] { if (handle > 0) dev->flush(dev, handle); }, deadline)) return true;
  fprintf(stderr,
          "sensortest: the module's poll did not return within %d s of a flush of handle %d%s\n",
          kAnswerSeconds, handle, noKernelHint(root).c_str());
  return false;
}

StreamEnd runStream(sensors_poll_device_1* dev, const sensor_t* list, int count,
                    const StreamOptions& options) {
  std::map<int, Summary> summary;
  for (const StreamRequest& r : options.requests) {
    const sensor_t* s = findSensor(list, count, r.handle);
    if (!s) {
      fprintf(stderr, "sensortest: no sensor with handle %d (see 'sensortest list')\n", r.handle);
      return StreamEnd::kFailed;
    }
    // Period and latency in nanoseconds: 50 Hz gives 20000000, and 0 ms gives 0.
    const int64_t period = static_cast<int64_t>(1e9 / r.hz);
    const int64_t latency = static_cast<int64_t>(r.latencyMs * 1e6);
    const int b = dev->batch(dev, r.handle, 0, period, latency);
    const int a = dev->activate(&dev->v0, r.handle, 1);
    printf("activated %s (handle %d) at %.1f Hz, latency %.0f ms%s\n", s->name, r.handle, r.hz,
           r.latencyMs, (a || b) ? "  -- the module refused it" : "");
    // Creates an empty entry, so a requested sensor with no events still gets a row in the table.
    summary[r.handle];
  }
  fflush(stdout);

  ModulePoller poller(dev, true);
  std::vector<sensors_event_t> events;
  auto handle = [&](const sensors_event_t& e, int64_t now, std::set<int>* awaited) {
    if (!options.quiet) printEvent(e, now);
    if (e.type == SENSOR_TYPE_META_DATA) {
      ++summary[e.meta_data.sensor].flushes;
      if (awaited) awaited->erase(e.meta_data.sensor);
      return;
    }
    Summary& s = summary[e.sensor];
    // Post-increment: only the first event of a handle sets first, while every event sets last.
    if (s.count++ == 0) s.first = e.timestamp;
    s.last = e.timestamp;
    const double ms = static_cast<double>(now - e.timestamp) / 1e6;
    s.latencySumMs += ms;
    if (ms > s.latencyMaxMs) s.latencyMaxMs = ms;
  };
  // Waits for events until `deadline`, or until `awaited` is empty when given.
  auto follow = [&](ModulePoller::Clock::time_point deadline, std::set<int>* awaited) {
    // take returns false when the deadline passes with nothing, or when the loop ended with no
    // events, which ends follow either way.
    while (!(awaited && awaited->empty()) && poller.take(&events, deadline)) {
      // One clock reading per drained batch, so every event in it is measured against the same
      // now.
      const int64_t now = android::elapsedRealtimeNano();
      for (const sensors_event_t& e : events) handle(e, now, awaited);
      events.clear();
    }
  };

  const auto start = ModulePoller::Clock::now();
  follow(start + std::chrono::duration_cast<ModulePoller::Clock::duration>(
                     std::chrono::duration<double>(options.seconds)),
         nullptr);

  bool answered = true;
  int wake = 0;
  if (options.flushAtEnd) {
    std::set<int> awaited;
    for (const StreamRequest& r : options.requests) {
      // A one-shot sensor has no batch to flush, and no answer comes.
      if (oneShot(*findSensor(list, count, r.handle))) {
        printf("handle %d is one-shot: nothing to flush\n", r.handle);
        continue;
      }
      const int f = dev->flush(dev, r.handle);
      if (f != 0) {
        printf("flush of handle %d refused (%d)\n", r.handle, f);
        continue;
      }
      awaited.insert(r.handle);
      // The first handle whose flush was accepted becomes the sensor used to wake the poll at
      // stop.
      if (!wake) wake = r.handle;
    }
    printf("flush requested\n");
    fflush(stdout);
    follow(ModulePoller::Clock::now() + std::chrono::seconds(kAnswerSeconds), &awaited);
    if (!awaited.empty()) {
      fprintf(stderr, "sensortest: no flush answer from handle(s) %s within %d s%s\n",
              handles(awaited).c_str(), kAnswerSeconds, noKernelHint(options.root).c_str());
      answered = false;
    }
  }
  const bool stopped =
      stopPoller(poller, dev, wakeableHandle(list, count, wake ? wake : options.requests[0].handle),
                 options.root);
  if (stopped)
    for (const StreamRequest& r : options.requests) dev->activate(&dev->v0, r.handle, 0);

  printf("\n%-6s %-16s %8s %12s %14s %14s %8s\n", "handle", "name", "events", "rate (Hz)",
         "latency mean", "latency max", "flushes");
  for (const auto& [h, s] : summary) {
    const sensor_t* sensor = findSensor(list, count, h);
    const double span = static_cast<double>(s.last - s.first) / 1e9;
    // Rate counts intervals between events: 101 events whose timestamps span 2 s give 100 / 2 = 50
    // Hz; one event or a zero span gives 0.
    const double rate = (s.count > 1 && span > 0) ? static_cast<double>(s.count - 1) / span : 0;
    printf("%-6d %-16s %8" PRIu64 " %12.1f %12.2fms %12.2fms %8" PRIu64 "\n", h,
           sensor ? sensor->name : "?", s.count, rate,
           s.count ? s.latencySumMs / static_cast<double>(s.count) : 0.0, s.latencyMaxMs, s.flushes);
  }
  fflush(stdout);
  if (!stopped) return StreamEnd::kStuck;
  return answered ? StreamEnd::kDone : StreamEnd::kFailed;
}
