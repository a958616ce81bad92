// The display manager on the device seam: registration at DISP_MGR_PATH, the
// seam's callbacks and the process's table of live devices.
#include "sim/display_manager.h"

#include <errno.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "display_device.h"
#include "kv/devsim.h"

namespace kv::sim {

namespace {

// The seam's cookie is a token, never a pointer: a call that read the cookie
// just before the manager went away looks the token up and finds nothing
// instead of touching freed memory.
struct DeviceTable {
  std::mutex lock;
  std::map<uintptr_t, std::weak_ptr<DisplayDevice>> devices;
  uintptr_t nextToken = 1;
};

DeviceTable& deviceTable() {
  static auto* table = new DeviceTable();  // outlives every static destructor
  return *table;
}

void* cookieOf(uintptr_t token) { return reinterpret_cast<void*>(token); }

std::shared_ptr<DisplayDevice> deviceOf(void* cookie) {
  DeviceTable& table = deviceTable();
  std::lock_guard<std::mutex> lock(table.lock);
  auto it = table.devices.find(reinterpret_cast<uintptr_t>(cookie));
  return it == table.devices.end() ? nullptr : it->second.lock();
}

// An open descriptor holds the device alive until the seam closes it.
struct OpenDisplay {
  std::shared_ptr<DisplayDevice> device;
};

int openDisplay(void* cookie, int, void** state) {
  try {
    auto device = deviceOf(cookie);
    if (!device) return -ENODEV;
    *state = new OpenDisplay{std::move(device)};
    return 0;
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (...) {
    return -EIO;
  }
}

int ioctlDisplay(void* state, unsigned long request, void* arg) {
  try {
    return static_cast<OpenDisplay*>(state)->device->ioctl(request, arg);
  } catch (...) {
    return -EIO;  // a throwing listener; nothing crosses the seam
  }
}

void closeDisplay(void* state) { delete static_cast<OpenDisplay*>(state); }

// Called by a seam that wakes a device it unregisters.
[[maybe_unused]] void wakeDisplay(void* cookie) {
  if (auto device = deviceOf(cookie)) device->shutdown();
}

// Sets the seam's wake callback where the seam has one.
template <typename Ops, typename = void>
struct WakeHook {
  static void set(Ops&) {}
};
template <typename Ops>
struct WakeHook<Ops, std::void_t<decltype(&Ops::wake)>> {
  static void set(Ops& ops) { ops.wake = wakeDisplay; }
};

const kv_dev_ops& displayOps() {
  static const kv_dev_ops ops = [] {
    kv_dev_ops o{};
    o.requests = DisplayDevice::requestNumbers();
    o.request_count = DisplayDevice::kRequestCount;
    o.open = openDisplay;
    o.ioctl = ioctlDisplay;
    o.close = closeDisplay;
    WakeHook<kv_dev_ops>::set(o);
    return o;
  }();
  return ops;
}

void setError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

}  // namespace

std::unique_ptr<DisplayManager> DisplayManager::create(const DisplayOptions& options,
                                                       std::string* error) {
  if (options.framePeriod.count() <= 0) {
    setError(error, "frame period must be positive");
    return nullptr;
  }
  auto device = std::make_shared<DisplayDevice>(options);
  DeviceTable& table = deviceTable();
  uintptr_t token;
  {
    std::lock_guard<std::mutex> lock(table.lock);
    if (!table.devices.empty()) {
      setError(error, std::string(DISP_MGR_PATH) + " is served by another DisplayManager");
      return nullptr;
    }
    token = table.nextToken++;
    table.devices[token] = device;
  }
  if (kv_dev_register(DISP_MGR_PATH, &displayOps(), cookieOf(token)) != 0) {
    int e = errno;
    {
      std::lock_guard<std::mutex> lock(table.lock);
      table.devices.erase(token);
    }
    setError(error, std::string("kv_dev_register ") + DISP_MGR_PATH + ": " + std::strerror(e));
    return nullptr;
  }
  return std::unique_ptr<DisplayManager>(new DisplayManager(std::move(device), token));
}

DisplayManager::DisplayManager(std::shared_ptr<DisplayDevice> device, uintptr_t token)
    : device_(std::move(device)), token_(token) {}

DisplayManager::~DisplayManager() {
  device_->shutdown();
  kv_dev_unregister(DISP_MGR_PATH);
  DeviceTable& table = deviceTable();
  std::lock_guard<std::mutex> lock(table.lock);
  table.devices.erase(token_);
}

DisplayManager::State DisplayManager::state() const { return device_->state(); }
uint64_t DisplayManager::count(unsigned long request) const { return device_->count(request); }
uint64_t DisplayManager::totalCalls() const { return device_->totalCalls(); }
bool DisplayManager::waitForCount(unsigned long request, uint64_t n,
                                  std::chrono::milliseconds timeout) const {
  return device_->waitForCount(request, n, timeout);
}
void DisplayManager::failNext(unsigned long request, int error, int times) {
  device_->failNext(request, error, times);
}
void DisplayManager::setLcmIndex(int32_t index) { device_->setLcmIndex(index); }
void DisplayManager::setFramePeriod(std::chrono::microseconds period) {
  device_->setFramePeriod(period);
}
void DisplayManager::setListener(Listener listener) { device_->setListener(std::move(listener)); }

}  // namespace kv::sim
