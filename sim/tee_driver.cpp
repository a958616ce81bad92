// The TEE driver on the device seam: one registration per node, the seam's
// callbacks and the process's table of live nodes.
#include "sim/tee_driver.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "kv/devsim.h"
#include "tee_device.h"

namespace kv::sim {

namespace {

// The seam's cookie is a token, never a pointer: a call that read the cookie
// just before the driver went away looks the token up and finds nothing
// instead of touching freed memory.
struct NodeEntry {
  std::weak_ptr<TeeDevice> device;
  size_t node;
};
struct NodeTable {
  std::mutex lock;
  std::map<uintptr_t, NodeEntry> nodes;
  uintptr_t nextToken = 1;
  bool driverAlive = false;
};

NodeTable& nodeTable() {
  static auto* table = new NodeTable();  // outlives every static destructor
  return *table;
}

std::string nodePath(size_t node) {
  char path[32];
  snprintf(path, sizeof path, TEE_DEVICE_PATH_FORMAT, node);
  return path;
}

// An open descriptor holds the device alive until the seam closes it.
struct OpenTee {
  std::shared_ptr<TeeDevice> device;
  TeeDevice::File* file;
};

int openTee(void* cookie, int, void** state) {
  try {
    NodeEntry entry;
    {
      NodeTable& table = nodeTable();
      std::lock_guard<std::mutex> lock(table.lock);
      auto it = table.nodes.find(reinterpret_cast<uintptr_t>(cookie));
      if (it == table.nodes.end()) return -ENODEV;
      entry = it->second;
    }
    auto device = entry.device.lock();
    if (!device) return -ENODEV;
    int error = 0;
    TeeDevice::File* file = device->open(entry.node, &error);
    if (!file) return -error;
    *state = new OpenTee{std::move(device), file};
    return 0;
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (...) {
    return -EIO;
  }
}

int ioctlTee(void* state, unsigned long request, void* arg) {
  try {
    auto* open = static_cast<OpenTee*>(state);
    return open->device->ioctl(open->file, request, arg);
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (...) {
    return -EIO;
  }
}

void closeTee(void* state) {
  auto* open = static_cast<OpenTee*>(state);
  open->device->close(open->file);
  delete open;
}

const kv_dev_ops& teeOps() {
  static const kv_dev_ops ops = [] {
    kv_dev_ops o{};
    o.requests = TeeDevice::requestNumbers();
    o.request_count = TeeDevice::requestNumberCount();
    o.open = openTee;
    o.ioctl = ioctlTee;
    o.close = closeTee;
    return o;  // no call waits, so there is nothing to wake
  }();
  return ops;
}

void setError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

// Unregisters the nodes below `count` and forgets the driver's tokens.
void retireNodes(size_t count, uint64_t firstToken) {
  for (size_t node = 0; node < count; ++node) kv_dev_unregister(nodePath(node).c_str());
  NodeTable& table = nodeTable();
  std::lock_guard<std::mutex> lock(table.lock);
  for (size_t node = 0; node < count; ++node) table.nodes.erase(firstToken + node);
  table.driverAlive = false;
}

}  // namespace

std::unique_ptr<TeeDriver> TeeDriver::create(const TeeOptions& options, std::string* error) {
  NodeTable& table = nodeTable();
  std::shared_ptr<TeeDevice> device;
  uintptr_t first;
  {
    std::lock_guard<std::mutex> lock(table.lock);
    if (table.driverAlive) {
      setError(error, "the TEE nodes are served by another TeeDriver");
      return nullptr;
    }
    first = table.nextToken;
    table.nextToken += options.nodes + 1;
    device = std::make_shared<TeeDevice>(first, options.nodes, options.gpCapable);
    for (size_t node = 0; node < options.nodes; ++node) {
      table.nodes[first + node] = NodeEntry{device, node};
    }
    table.driverAlive = true;
  }
  for (size_t node = 0; node < options.nodes; ++node) {
    const std::string path = nodePath(node);
    if (kv_dev_register(path.c_str(), &teeOps(), reinterpret_cast<void*>(first + node)) != 0) {
      const int e = errno;
      device->shutdown();
      retireNodes(node, first);
      setError(error, "kv_dev_register " + path + ": " + std::strerror(e));
      return nullptr;
    }
  }
  return std::unique_ptr<TeeDriver>(new TeeDriver(std::move(device), options.nodes));
}

TeeDriver::TeeDriver(std::shared_ptr<TeeDevice> device, size_t nodes)
    : device_(std::move(device)), nodes_(nodes) {}

TeeDriver::~TeeDriver() {
  device_->shutdown();
  retireNodes(nodes_, device_->token());
}

void TeeDriver::failNext(unsigned long request, int error, int times) {
  device_->failNext(request, error, times);
}
void TeeDriver::setNodeRefuses(size_t node, bool refuse) { device_->setNodeRefuses(node, refuse); }
void TeeDriver::setNodeGpCapable(size_t node, bool capable) {
  device_->setNodeGpCapable(node, capable);
}

std::string TeeDriver::hostName(int fd) const {
  // Only a seam descriptor (a memfd) is asked; nothing else of the process is
  // sent an ioctl.
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  TeeFileQuery query{};
  if (kv_dev_ioctl(fd, kTeeFileQuery, &query) != 0) return "";
  if (query.driver != device_->token() || !query.haveHost) return "";
  return std::string(query.hostName, strnlen(query.hostName, sizeof query.hostName));
}

size_t TeeDriver::openFiles() const { return device_->openFiles(); }
size_t TeeDriver::sessions() const { return device_->sessions(); }
size_t TeeDriver::sharedMemories() const { return device_->sharedMemories(); }
uint64_t TeeDriver::count(unsigned long request) const { return device_->count(request); }

}  // namespace kv::sim
