// The simulator thread: attribute writes seen through inotify, the drivers'
// answers to them, and the data records due at each sensor's period.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include "attribute_text.h"
#include "sensor_scene.h"
#include "simulator_state.h"

namespace kv::sim {

namespace {

constexpr int64_t kOnChangePeriodNs = 200000000;
constexpr int64_t kShortestPeriodNs = 1000000;
// A stream that fell behind catches up at most this many records at once and
// then skips ahead.
constexpr int kMaxCatchUp = 8;

// The suffix of an attribute file of the device ("accbatch" -> "batch"), or null.
const char* attributeSuffix(const SensorDevice& device, const std::string& name) {
  std::string prefix = device.prefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return nullptr;
  for (const char* suffix : kAttributeSuffixes) {
    if (name.compare(prefix.size(), std::string::npos, suffix) == 0) return suffix;
  }
  return nullptr;
}

// A data record waiting for its values, taken from the scene outside the lock.
struct DueRecord {
  DeviceState* device;
  std::shared_ptr<ScaledSensorScene> scene;
  std::shared_ptr<const std::vector<int>> divisors;
  uint64_t sequence;
  SensorRecord record;
};

// Sensor ids a record can carry (its handle is a signed byte); the kernel
// ignores writes that name another.
bool recordableId(int id) { return id >= 0 && id <= INT8_MAX; }

// A new period for a stream: a scheduled stream's next record comes no later
// than one new period from now; an unscheduled one's a period from now.
void pace(SensorStream& stream, int64_t periodNs, int64_t now) {
  const bool wasScheduled = stream.scheduled();
  stream.periodNs = periodNs;
  const int64_t due = now + effectivePeriod(periodNs);
  if (!wasScheduled || due < stream.nextDueNs) stream.nextDueNs = due;
}

}  // namespace

std::string freshContent(const DeviceState& device, const std::string& name) {
  const char* suffix = attributeSuffix(*device.info, name);
  return suffix && strcmp(suffix, "active") == 0 ? device.divisorText : std::string();
}

int64_t effectivePeriod(int64_t periodNs) {
  if (periodNs == 0) return kOnChangePeriodNs;
  return periodNs < kShortestPeriodNs ? kShortestPeriodNs : periodNs;
}

std::optional<AttributeWrite> SensorSimulator::State::takeWrite(int watchId,
                                                                const std::string& file) {
  auto it = byWatch.find(watchId);
  if (it == byWatch.end()) return std::nullopt;
  DeviceState& device = *it->second;
  std::string name;
  uint64_t generation = 0;
  if (!parseGenerationFile(file, &name, &generation)) return std::nullopt;
  const char* suffix = attributeSuffix(*device.info, name);
  auto known = device.files.find(name);
  if (!suffix || known == device.files.end()) return std::nullopt;
  auto seen = known->second.seen.find(generation);
  if (seen == known->second.seen.end()) return std::nullopt;  // long replaced
  // The simulator's own writing of the file comes first: it is no write, and
  // a writer may have written the file since.
  if (known->second.created.erase(generation)) return std::nullopt;
  // Its writer is done with it: once read, the generation may go.
  struct Closed {
    DeviceState& device;
    const std::string& name;
    uint64_t generation;
    ~Closed() {
      device.files[name].opened.erase(generation);
      pruneGenerations(device, name);
    }
  } closed{device, name, generation};
  std::string content = readWholeFile(device.dir + file);
  // Unchanged: a read-write open without a write (the divisor read), or a
  // write already taken.
  if (content == seen->second) return std::nullopt;
  // Writers write at offset 0 without truncating: every write to the active
  // attribute ends in a NUL, which separates it from the divisor text behind.
  AttributeWrite write{device.info->misc, name, recoverWrite(content, seen->second)};
  seen->second = content;
  if (generation == known->second.current) publish(device, name, freshContent(device, name));
  writes.push_back(write);
  apply(device, suffix, write.bytes);
  written.notify_all();
  return write;
}

void SensorSimulator::State::apply(DeviceState& device, const std::string& suffix,
                                   const std::string& bytes) {
  const int primary = device.info->primaryId;
  int64_t now = bootTimeNs();
  int id = 0;
  int64_t period = 0;
  bool on = false;
  if (suffix == "active" && parseEnable(bytes, primary, &id, &on)) {
    if (!recordableId(id)) return;
    SensorStream& stream = device.streams[id];
    if (on && !stream.enabled) {
      stream.sequence = 0;
      stream.nextDueNs = now + effectivePeriod(stream.periodNs);
    }
    stream.enabled = on;
  } else if ((suffix == "batch" && parseBatch(bytes, &id, &period)) ||
             (suffix == "delay" && parseDelay(bytes, primary, &id, &period))) {
    if (period < 0 || !recordableId(id)) return;
    pace(device.streams[id], period, now);
  } else if (suffix == "batch" && parsePeriodlessBatch(bytes)) {
    // The humidity batch names no period: the stream keeps the one its delay
    // attribute gave, and without one streams at the on-change pace, as an
    // enabled kernel sensor does.
    SensorStream& stream = device.streams[primary];
    if (stream.periodNs < 0) pace(stream, 0, now);
  } else if (suffix == "flush" && parseFlush(bytes, &id)) {
    if (!recordableId(id)) return;
    SensorRecord answer{};
    answer.timestamp = now;
    answer.handle = static_cast<int8_t>(id);
    answer.flush_action = kActionFlushComplete;
    if (writeFifo(device, &answer, sizeof(answer))) ++device.counts.flush;
    else ++device.counts.dropped;
  }
}

int64_t SensorSimulator::State::untilNextDue(int64_t now) const {
  int64_t soonest = -1;
  for (const auto& [name, device] : devices) {
    for (const auto& [id, stream] : device->streams) {
      if (!stream.scheduled()) continue;
      int64_t wait = stream.nextDueNs > now ? stream.nextDueNs - now : 0;
      if (soonest < 0 || wait < soonest) soonest = wait;
    }
  }
  return soonest;
}

void SensorSimulator::State::run() {
  alignas(inotify_event) char events[4096];
  for (;;) {
    int64_t wait;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (stopping) return;
      wait = untilNextDue(bootTimeNs());
    }
    pollfd fds[3] = {{inotify.get(), POLLIN, 0}, {this->wake.get(), POLLIN, 0},
                     {leaseBreaks.get(), POLLIN, 0}};
    timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
    int ready = ppoll(fds, leaseBreaks.valid() ? 3 : 2, wait < 0 ? nullptr : &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) {
      uint64_t count;
      ssize_t ignored = read(this->wake.get(), &count, sizeof(count));
      (void)ignored;
    }

    // Attribute writes first, so that a disable stops the records due now.
    std::vector<AttributeWrite> taken;
    std::function<void(const AttributeWrite&)> notify;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (stopping) return;
      ssize_t n;
      while ((n = read(inotify.get(), events, sizeof(events))) > 0) {
        for (char* p = events; p < events + n;) {
          auto* event = reinterpret_cast<inotify_event*>(p);
          if ((event->mask & IN_CLOSE_WRITE) && event->len > 0) {
            if (auto write = takeWrite(event->wd, event->name)) taken.push_back(std::move(*write));
          }
          p += sizeof(inotify_event) + event->len;
        }
      }
      // Writers waiting in their open: each gets the generation it opened,
      // the link a fresh one. Their writes come back through inotify, in
      // the order they were made.
      signalfd_siginfo breaks[16];
      while (leaseBreaks.valid() && (n = read(leaseBreaks.get(), breaks, sizeof(breaks))) > 0) {
        for (size_t i = 0; i < static_cast<size_t>(n) / sizeof(breaks[0]); ++i)
          breakLease(breaks[i].ssi_fd);
      }
      notify = listener;
    }
    if (notify) {
      for (const AttributeWrite& write : taken) notify(write);
    }

    std::vector<DueRecord> due;
    {
      std::lock_guard<std::mutex> hold(lock);
      int64_t now = bootTimeNs();
      for (auto& [name, device] : devices) {
        for (auto& [id, stream] : device->streams) {
          if (!stream.scheduled()) continue;
          int64_t period = effectivePeriod(stream.periodNs);
          for (int k = 0; k < kMaxCatchUp && stream.nextDueNs <= now; ++k) {
            DueRecord item{device.get(), device->scene, device->divisors, stream.sequence++, {}};
            item.record.timestamp = stream.nextDueNs;
            item.record.handle = static_cast<int8_t>(id);
            item.record.flush_action = kActionData;
            item.record.status = 3;
            due.push_back(std::move(item));
            stream.nextDueNs += period;
          }
          if (stream.nextDueNs <= now) stream.nextDueNs = now + period;
        }
      }
    }
    if (due.empty()) continue;
    for (DueRecord& item : due) {
      bool emit = item.scene ? (*item.scene)(*item.divisors, item.sequence, item.record)
                             : tableScene(*item.divisors, item.sequence, item.record);
      if (!emit) item.device = nullptr;
    }
    std::lock_guard<std::mutex> hold(lock);
    for (DueRecord& item : due) {
      if (!item.device) continue;
      if (writeFifo(*item.device, &item.record, sizeof(item.record))) ++item.device->counts.data;
      else ++item.device->counts.dropped;
    }
  }
}

}  // namespace kv::sim
