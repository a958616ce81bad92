// Shared state of the sensor simulator: its devices, their sensor streams, the
// log of attribute writes and the simulator thread.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/sensor_simulator.h"
#include "unique_fd.h"

namespace kv::sim {

// The data records of one sensor id of a device.
struct SensorStream {
  bool enabled = false;
  int64_t periodNs = -1;  // from batch or delay; -1 while unknown
  int64_t nextDueNs = 0;  // CLOCK_BOOTTIME of the next record while scheduled
  uint64_t sequence = 0;  // samples since enabled

  bool scheduled() const { return enabled && periodNs >= 0; }
};

struct DeviceState {
  const SensorDevice* info = nullptr;
  std::string node;  // host path of the FIFO
  std::string dir;   // host path of the sysfs directory, with a final '/'
  UniqueFd fifo;     // read-write: the simulator is the FIFO's writer
  int watch = -1;
  std::string divisorText;
  std::shared_ptr<const std::vector<int>> divisors;
  // Each attribute name ("accactive") is a symbolic link to the newest of its
  // generation files (".accactive.3") in the same directory. The simulator
  // holds a read lease on each fresh generation: a writer's open of it waits
  // until the simulator has moved the link to the next generation, so each
  // generation has one writer, and each write keeps its own bytes and its
  // place among the others. Where no lease can be had, the link moves once a
  // write is taken (writes made before then land in one file). The simulator
  // never changes a file a writer may still be writing, and a writer that
  // opened an older generation is still seen in it.
  struct AttributeFile {
    uint64_t current = 0;
    std::map<uint64_t, std::string> seen;  // live generations: content last read
    std::map<uint64_t, UniqueFd> leases;   // generations no writer has opened yet
    std::set<uint64_t> opened;             // generations opened by a writer not yet closed
    std::set<uint64_t> created;            // generations whose creation's close is still to come
  };
  std::map<std::string, AttributeFile> files;  // by attribute name
  std::map<int, SensorStream> streams;
  std::shared_ptr<ScaledSensorScene> scene;  // null: the table scene
  SensorRecordCounts counts;
};

struct SensorSimulator::State {
  std::string root;
  mutable std::mutex lock;
  mutable std::condition_variable written;
  std::map<std::string, std::unique_ptr<DeviceState>> devices;  // by misc name
  std::map<int, DeviceState*> byWatch;
  std::vector<AttributeWrite> writes;
  std::function<void(const AttributeWrite&)> listener;
  std::vector<std::string> createdFiles;  // sensorlist, maglibinfo
  bool magLibInfoChosen = false;          // a test set or removed the record
  std::vector<std::string> createdDirs;   // removed when empty, innermost first
  bool stopping = false;
  UniqueFd inotify;
  UniqueFd wake;  // eventfd that interrupts the thread's wait
  UniqueFd leaseBreaks;  // signalfd: a writer opens a leased generation
  pid_t threadId = 0;    // the thread the lease breaks are signalled to
  std::thread thread;

  // The thread body (simulator_thread.cpp).
  void run();
  void wakeUp() const;

  // Under `lock`:
  DeviceState* find(const std::string& device) const;
  // Writes "maglibinfo", creating its folder.
  bool writeMagLibInfo(const std::string& bytes);
  // One write() into the device FIFO, never blocking; false writes nothing.
  bool writeFifo(DeviceState& device, const void* data, size_t size);
  // Points the attribute at a fresh generation file holding `content` and
  // removes generations older than the previous one.
  bool publish(DeviceState& device, const std::string& name, const std::string& content);
  // Records the write behind a close of generation file `file` in the watched
  // directory, if any, and publishes a fresh generation after it when the
  // link still names that file.
  std::optional<AttributeWrite> takeWrite(int watch, const std::string& file);
  // A writer opens the generation leased through `fd`: the link moves on to a
  // fresh generation, then the lease goes and the writer's open completes.
  void breakLease(int fd);
  // Gives every lease up (no writer waits for the thread any more).
  void releaseLeases();
  // The driver's answer to a write: enable, pace, flush.
  void apply(DeviceState& device, const std::string& suffix, const std::string& bytes);
  // Nanoseconds until the next due record, or -1 when none is scheduled.
  int64_t untilNextDue(int64_t now) const;
};

// What a fresh generation of attribute `name` holds: the kernel's active
// attribute reads back the divisor, so a module opened again finds it; the
// others start empty so that the next write is exact.
std::string freshContent(const DeviceState& device, const std::string& name);
// Removes the generations of `name` before the previous one that no writer
// holds open.
void pruneGenerations(DeviceState& device, const std::string& name);
// The signal a lease break is reported with, to the simulator thread.
int leaseBreakSignal();

// Pace of a stream for a requested period (0: on-change pace; at least 1 ms).
int64_t effectivePeriod(int64_t periodNs);

// Replaces a plain file with `content` (the simulator's own files).
bool writeWholeFile(const std::string& path, const std::string& content);
// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
// The generation file of an attribute: ".accactive.3".
std::string generationFile(const std::string& name, uint64_t generation);
// Splits a generation file name into attribute name and generation; false for
// any other name.
bool parseGenerationFile(const std::string& file, std::string* name, uint64_t* generation);

}  // namespace kv::sim
