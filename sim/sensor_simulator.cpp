// The sensor simulator's devices and files: FIFOs, attribute directories,
// "/dev/sensorlist", the magnetometer library record and the written records.
#include "sim/sensor_simulator.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "sim/handset.h"
#include "simulator_state.h"

namespace fs = std::filesystem;

namespace kv::sim {

namespace {

// kSysfsClass and kSensorList start with a slash and are appended to root_, so each simulated path
// lies under the handset root; kMagLibInfo lies inside kSysfsClass, which writeMagLibInfo relies
// on when it creates folders.
constexpr const char* kSysfsClass = "/sys/class/sensor/";
constexpr const char* kSensorList = "/dev/sensorlist";
constexpr const char* kMagLibInfo = "/sys/class/sensor/m_mag_misc/maglibinfo";

// Sets *error only when error is non-null and always returns false, so callers can write return
// fail(...).
bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::string errnoText(const std::string& what) { return what + ": " + strerror(errno); }


}  // namespace

int64_t bootTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  // Seconds and nanoseconds are folded into one count: 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

SensorSimulator::SensorSimulator(std::string root)
    : root_(std::move(root)), state_(std::make_unique<State>()) {
  // The state keeps its own copy of the root so that its methods can build paths without the
  // simulator.
  state_->root = root_;
}

std::unique_ptr<SensorSimulator> SensorSimulator::create(const Handset& handset,
                                                         std::string* error) {
  return create(handset.root(), error);
}

std::unique_ptr<SensorSimulator> SensorSimulator::create(const std::string& root,
                                                         std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    fail(error, root + " is not a directory");
    return nullptr;
  }
  // The root is stored absolute, so later paths do not depend on the working directory.
  std::unique_ptr<SensorSimulator> sim(new SensorSimulator(fs::absolute(root, ec).string()));
  State& s = *sim->state_;
  s.inotify.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  s.wake.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!s.inotify.valid() || !s.wake.valid()) {
    fail(error, errnoText("cannot create the simulator's descriptors"));
    return nullptr;
  }
  // Lease breaks are signalled to the simulator thread alone, which blocks
  // the signal (from its start: it inherits this mask) and reads it here.
  sigset_t breaks, before;
  sigemptyset(&breaks);
  sigaddset(&breaks, leaseBreakSignal());
  s.leaseBreaks.reset(signalfd(-1, &breaks, SFD_NONBLOCK | SFD_CLOEXEC));
  pthread_sigmask(SIG_BLOCK, &breaks, &before);
  std::promise<pid_t> started;
  s.thread = std::thread([&s, &started] {
    started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    s.run();
  });
  // Restores the caller's mask once the thread exists, so only the new thread keeps the signal
  // blocked.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // When signalfd failed, threadId stays 0 and no kernel thread id is awaited.
  s.threadId = s.leaseBreaks.valid() ? started.get_future().get() : 0;
  return sim;
}

SensorSimulator::~SensorSimulator() {
  {
    // Sets the stop flag under the lock, then wakes and joins the thread before any file is
    // removed, so no FIFO or folder disappears while the thread still runs.
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->stopping = true;
    state_->releaseLeases();  // no writer waits for a thread that is going
  }
  state_->wakeUp();
  if (state_->thread.joinable()) state_->thread.join();
  std::error_code ec;
  for (auto& [name, device] : state_->devices) {
    device->fifo.reset();
    fs::remove(device->node, ec);
    fs::remove_all(device->dir, ec);
  }
  for (const std::string& file : state_->createdFiles) fs::remove(file, ec);
  // Reverse order of creation removes children before their parents.
  for (auto it = state_->createdDirs.rbegin(); it != state_->createdDirs.rend(); ++it)
    fs::remove(*it, ec);  // only when empty
}

void SensorSimulator::State::wakeUp() const {
  uint64_t one = 1;
  // The eventfd counter is only added to; a failed write, with the counter already near its
  // maximum, still leaves it non-zero, so the wake-up is not lost.
  ssize_t ignored = write(wake.get(), &one, sizeof(one));
  (void)ignored;
}

DeviceState* SensorSimulator::State::find(const std::string& device) const {
  // Any name findSensorDevice accepts is mapped to the device's misc name, the key of devices; a
  // known device not yet added gives nullptr. The callers here hold the lock.
  const SensorDevice* info = findSensorDevice(device);
  if (!info) return nullptr;
  auto it = devices.find(info->misc);
  return it == devices.end() ? nullptr : it->second.get();
}

bool SensorSimulator::State::writeFifo(DeviceState& device, const void* data, size_t size) {
  // Worked case: with a PIPE_BUF of 4096, a 5000-byte write is refused with EAGAIN when 16 bytes
  // are already queued or the pipe holds only 4096; if FIONREAD fails, the write is tried anyway.
  if (size > PIPE_BUF) {
    // Only writes up to PIPE_BUF are all-or-nothing; a larger one goes into an
    // empty FIFO that can hold it, or not at all.
    int queued = 0;
    int capacity = fcntl(device.fifo.get(), F_GETPIPE_SZ);
    if (ioctl(device.fifo.get(), FIONREAD, &queued) == 0 &&
        (queued != 0 || (capacity > 0 && size > static_cast<size_t>(capacity)))) {
      errno = EAGAIN;
      return false;
    }
  }
  ssize_t n;
  // Retries only on EINTR; a short write or EAGAIN returns false, so a partial record leaves the
  // call reporting failure.
  do {
    n = write(device.fifo.get(), data, size);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

bool SensorSimulator::addDevice(const std::string& name, std::string* error) {
  const SensorDevice* info = findSensorDevice(name);
  if (!info) return fail(error, "no sensor device " + name);
  std::lock_guard<std::mutex> hold(state_->lock);
  // Adding a device twice is a no-op that succeeds.
  if (state_->devices.count(info->misc)) return true;
  auto device = std::make_unique<DeviceState>();
  device->info = info;
  device->node = root_ + "/dev/" + info->misc;
  device->dir = root_ + kSysfsClass + info->misc + "/";
  device->divisorText = info->divisorText;
  device->divisors = std::make_shared<const std::vector<int>>(parseDivisors(info->divisorText));

  std::error_code ec;
  // The class folder is recorded for removal only when this call made it.
  if (!fs::is_directory(root_ + kSysfsClass, ec)) {
    fs::create_directories(root_ + kSysfsClass, ec);
    state_->createdDirs.push_back(root_ + kSysfsClass);
  }
  fs::create_directories(device->dir, ec);
  if (ec) return fail(error, "cannot create " + device->dir + ": " + ec.message());
  for (const char* suffix : kAttributeSuffixes) {
    std::string file = std::string(info->prefix) + suffix;
    // Only the active attribute starts with content, the device's divisor text; every other
    // attribute starts empty.
    std::string content = strcmp(suffix, "active") == 0 ? device->divisorText : std::string();
    if (!state_->publish(*device, file, content))
      return fail(error, errnoText("cannot write " + device->dir + file));
  }

  fs::create_directories(root_ + "/dev", ec);
  struct stat st {};
  // Something other than a FIFO at the node is removed; an existing FIFO is reused through EEXIST.
  if (lstat(device->node.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) fs::remove(device->node, ec);
  if (mkfifo(device->node.c_str(), 0666) != 0 && errno != EEXIST)
    return fail(error, errnoText("cannot create " + device->node));
  // Read-write: the FIFO always has a writer, so a reader's open never blocks
  // and its poll never reports a hang-up.
  device->fifo.reset(open(device->node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!device->fifo.valid()) return fail(error, errnoText("cannot open " + device->node));

  // IN_CLOSE_WRITE on the attribute folder reports each attribute file closed after writing.
  device->watch = inotify_add_watch(state_->inotify.get(), device->dir.c_str(), IN_CLOSE_WRITE);
  if (device->watch < 0) return fail(error, errnoText("cannot watch " + device->dir));
  // The first generations were written before the watch: no close of theirs comes.
  for (auto& [file, generations] : device->files) generations.created.clear();
  // byWatch keeps the raw pointer; it stays valid after the unique_ptr moves into devices, since
  // the object itself does not move.
  state_->byWatch[device->watch] = device.get();
  state_->devices[info->misc] = std::move(device);

  // The magnetometer driver names its calibration library in sysfs.
  if (strcmp(info->misc, "m_mag_misc") == 0 && !state_->magLibInfoChosen &&
      !fs::exists(root_ + kMagLibInfo, ec)) {
    // Written only for the magnetometer, only when no setMagLibInfoBytes or removeMagLibInfo came
    // first and no file exists yet, so a chosen or present record is never overwritten.
    MagLibInfoRecord record{};
    memcpy(record.name, kMagLibName, sizeof(kMagLibName));
    record.layout = kMagLibLayout;
    record.deviceId = kMagLibDeviceId;
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof(record));
    if (!state_->writeMagLibInfo(bytes))
      return fail(error, errnoText("cannot write " + root_ + kMagLibInfo));
  }
  return true;
}

bool SensorSimulator::addAllDevices(std::string* error) {
  for (const SensorDevice& device : sensorDevices()) {
    // Stops at the first failure; devices added before it stay added.
    if (!addDevice(device.misc, error)) return false;
  }
  return true;
}

bool SensorSimulator::hasDevice(const std::string& device) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->find(device) != nullptr;
}

std::string SensorSimulator::devicePath(const std::string& device) const {
  // No lock: the path comes from the device table alone, so it is returned for a device not yet
  // added and is empty for an unknown name.
  const SensorDevice* info = findSensorDevice(device);
  return info ? root_ + "/dev/" + info->misc : std::string();
}

std::string SensorSimulator::attributePath(const std::string& device,
                                           const std::string& attribute) const {
  const SensorDevice* info = findSensorDevice(device);
  return info ? root_ + kSysfsClass + info->misc + "/" + attribute : std::string();
}

bool SensorSimulator::setSensorList(const std::vector<std::string>& names) {
  // Too many names, or any name longer than a slot, returns false before anything is written.
  if (names.size() > kSensorListSlots) return false;
  // The table is zero-filled, so unused slots and the tail of each shorter name stay zero; slot n
  // starts at n * kSensorListSlotSize. A name exactly as long as a slot fills it with no zero
  // after it.
  std::string table(kSensorListSize, '\0');
  for (size_t slot = 0; slot < names.size(); ++slot) {
    if (names[slot].size() > kSensorListSlotSize) return false;
    table.replace(slot * kSensorListSlotSize, names[slot].size(), names[slot]);
  }
  return setSensorListBytes(table);
}

bool SensorSimulator::setSensorListBytes(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  std::string path = root_ + kSensorList;
  std::error_code ec;
  fs::create_directories(root_ + "/dev", ec);
  if (!writeWholeFile(path, bytes)) return false;
  auto& files = state_->createdFiles;
  // The path is recorded once, however often the list is rewritten, so the destructor removes it.
  if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
  return true;
}

bool SensorSimulator::removeSensorList() {
  std::error_code ec;
  // A missing file is no error, so removing twice still returns true.
  fs::remove(root_ + kSensorList, ec);
  return !ec;
}

bool SensorSimulator::setMagLibInfo(const std::string& name, int32_t layout, int32_t deviceId) {
  MagLibInfoRecord record{};
  // Longer names are cut to the field's size; the value-initialised record zero-pads shorter ones.
  memcpy(record.name, name.data(), std::min(name.size(), sizeof(record.name)));
  record.layout = layout;
  record.deviceId = deviceId;
  return setMagLibInfoBytes(std::string(reinterpret_cast<const char*>(&record), sizeof(record)));
}

bool SensorSimulator::setMagLibInfoBytes(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Marks the record as chosen so that a later addDevice of the magnetometer does not write the
  // default over it.
  state_->magLibInfoChosen = true;
  return state_->writeMagLibInfo(bytes);
}

bool SensorSimulator::State::writeMagLibInfo(const std::string& bytes) {
  // Both callers hold the lock.
  std::string path = root + kMagLibInfo;
  std::string dir = fs::path(path).parent_path().string();
  std::error_code ec;
  // Folders are recorded parent before child, so the destructor's reverse walk removes the child
  // first.
  if (!fs::is_directory(dir, ec)) {
    if (!fs::is_directory(root + kSysfsClass, ec)) createdDirs.push_back(root + kSysfsClass);
    fs::create_directories(dir, ec);
    createdDirs.push_back(dir);
  }
  if (!writeWholeFile(path, bytes)) return false;
  if (std::find(createdFiles.begin(), createdFiles.end(), path) == createdFiles.end())
    createdFiles.push_back(path);
  return true;
}

bool SensorSimulator::removeMagLibInfo() {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Counts as a choice too, so the removed record is not recreated by a later addDevice.
  state_->magLibInfoChosen = true;
  std::error_code ec;
  fs::remove(root_ + kMagLibInfo, ec);
  return !ec;
}

bool SensorSimulator::writeRecord(const std::string& device, const SensorRecord& record) {
  // The record's bytes go out unchanged, in their memory layout.
  return writeRaw(device, std::string(reinterpret_cast<const char*>(&record), sizeof(record)));
}

bool SensorSimulator::writeRecords(const std::string& device,
                                   const std::vector<SensorRecord>& records) {
  // One write for the whole batch: over PIPE_BUF it is sent only into an empty FIFO that can hold
  // it; an empty vector writes zero bytes and succeeds for an added device.
  return writeRaw(device, std::string(reinterpret_cast<const char*>(records.data()),
                                      records.size() * sizeof(SensorRecord)));
}

bool SensorSimulator::writeRaw(const std::string& device, const std::string& bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  DeviceState* d = state_->find(device);
  // False for an unknown device or one not yet added, or when the FIFO cannot take every byte.
  return d && state_->writeFifo(*d, bytes.data(), bytes.size());
}

std::vector<AttributeWrite> SensorSimulator::attributeWrites() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Returns a copy taken under the lock.
  return state_->writes;
}

bool SensorSimulator::waitForWrites(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> hold(state_->lock);
  // Counts every write since the last clearWrites; true at once when enough are there, false when
  // the timeout passes first.
  return state_->written.wait_for(hold, timeout,
                                  [&] { return state_->writes.size() >= count; });
}

void SensorSimulator::clearWrites() {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Later waitForWrites counts start again from zero.
  state_->writes.clear();
}

void SensorSimulator::setWriteListener(std::function<void(const AttributeWrite&)> listener) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Replaced under the lock; the previous listener is dropped.
  state_->listener = std::move(listener);
}

bool SensorSimulator::setDivisorText(const std::string& device, const std::string& text) {
  std::lock_guard<std::mutex> hold(state_->lock);
  DeviceState* d = state_->find(device);
  if (!d) return false;
  // The attribute is published first; when that fails, the old text and divisors stay.
  std::string file = std::string(d->info->prefix) + "active";
  if (!state_->publish(*d, file, text)) return false;
  d->divisorText = text;
  // A new vector replaces the old one rather than changing it, so anyone still holding the old
  // pointer keeps the old divisors.
  d->divisors = std::make_shared<const std::vector<int>>(parseDivisors(text));
  return true;
}

bool SensorSimulator::resetDivisors() {
  std::vector<const SensorDevice*> added;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    for (auto& [name, device] : state_->devices) added.push_back(device->info);
  }
  bool ok = true;
  // setDivisorText is called first, so one failure does not skip the remaining devices.
  for (const SensorDevice* info : added) ok = setDivisorText(info->misc, info->divisorText) && ok;
  return ok;
}

bool SensorSimulator::setScene(const std::string& device, SensorScene scene) {
  // An empty scene clears the device's scene.
  if (!scene) return setScaledScene(device, nullptr);
  auto unscaled = [scene = std::move(scene)](const std::vector<int>&, uint64_t sequence,
                                             SensorRecord& record) {
    return scene(sequence, record);
  };
  return setScaledScene(device, std::move(unscaled));
}

bool SensorSimulator::setScaledScene(const std::string& device, ScaledSensorScene scene) {
  std::lock_guard<std::mutex> hold(state_->lock);
  DeviceState* d = state_->find(device);
  if (!d) return false;
  // Held through a shared_ptr, so a holder of the old pointer keeps that scene alive after it is
  // replaced.
  d->scene = scene ? std::make_shared<ScaledSensorScene>(std::move(scene)) : nullptr;
  return true;
}

bool SensorSimulator::resetScene(const std::string& device) { return setScene(device, nullptr); }

bool SensorSimulator::isStreaming(const std::string& device, int id) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  DeviceState* d = state_->find(device);
  if (!d) return false;
  auto it = d->streams.find(id);
  // False for an unknown device or an id without a stream.
  return it != d->streams.end() && it->second.scheduled();
}

SensorRecordCounts SensorSimulator::recordCounts(const std::string& device) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  DeviceState* d = state_->find(device);
  // An unknown device gives value-initialised counts.
  return d ? d->counts : SensorRecordCounts{};
}

}  // namespace kv::sim
