// The device seam: simulated character devices keyed by handset path.
//
// A registration stays alive while open files refer to it, after its path is
// gone. Every call into a simulator (open, ioctl, mmap, close) is counted in
// flight on its registration, so kv_dev_unregister can wait until none is
// left. gLock guards all bookkeeping; no callback runs and no wait blocks while
// it is held, so a call blocked in a simulator never stops the seam.
#include "kv/devsim.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kv/path.h"

namespace {

std::mutex gLock;

struct OpenFile;

// One simulator registered for a path.
struct Registration {
  const kv_dev_ops* const ops;
  void* const cookie;
  bool detached = false;          // unregistered: no call reaches the simulator any more
  int inFlight = 0;               // calls inside the simulator now
  std::condition_variable idle;   // inFlight dropped to 0
  std::set<OpenFile*> files;      // its open files that still exist
  Registration(const kv_dev_ops* o, void* c) : ops(o), cookie(c) {}
};

// Ends a call counted in flight on reg.
void leave(Registration& reg) {
  std::lock_guard<std::mutex> lock(gLock);
  if (--reg.inFlight == 0) reg.idle.notify_all();
}

// An open simulated file. The descriptor handed out is a memfd of its own, so
// (dev, ino) tells whether a descriptor number still is this file. The table
// entry and every call in flight hold a reference; the simulator's state is
// released when the last one goes, unless kv_dev_unregister released it first.
// The destructor takes gLock: never drop a reference while holding it.
struct OpenFile {
  const std::shared_ptr<Registration> reg;
  void* const state;
  const dev_t dev;
  const ino_t ino;
  bool released = false;

  OpenFile(std::shared_ptr<Registration> r, void* s, const struct stat& st)
      : reg(std::move(r)), state(s), dev(st.st_dev), ino(st.st_ino) {}
  ~OpenFile() {
    bool release;
    {
      std::lock_guard<std::mutex> lock(gLock);
      reg->files.erase(this);
      release = !released;
      released = true;
      // Counted so that an unregister running now waits for this close.
      if (release) ++reg->inFlight;
    }
    if (!release) return;
    if (reg->ops->close) reg->ops->close(state);
    leave(*reg);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};

std::map<std::string, std::shared_ptr<Registration>>& devices() {
  static auto* m = new std::map<std::string, std::shared_ptr<Registration>>();
  return *m;
}
std::map<int, std::shared_ptr<OpenFile>>& openFiles() {
  static auto* m = new std::map<int, std::shared_ptr<OpenFile>>();
  return *m;
}

// A call on an open file, counted in flight while it lives.
class InFlight {
 public:
  explicit InFlight(std::shared_ptr<OpenFile> file) : file_(std::move(file)) {}
  ~InFlight() { leave(*file_->reg); }  // file_ goes after, outside gLock
  const OpenFile* operator->() const { return file_.get(); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::shared_ptr<OpenFile> file_;
};

enum class Route { kReal, kDetached, kSimulated };

// How a call on fd is answered. kSimulated gives the open file in *file with
// the call already counted in flight (wrap it in InFlight). An entry whose
// descriptor no longer is its file (closed with close(), number reused) is
// dropped and the descriptor treated as the file it now is.
Route beginCall(int fd, std::shared_ptr<OpenFile>* file) {
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  std::shared_ptr<OpenFile> stale;  // dropped after the unlock
  std::lock_guard<std::mutex> lock(gLock);
  auto it = openFiles().find(fd);
  if (it == openFiles().end()) return Route::kReal;
  if (!known || it->second->dev != st.st_dev || it->second->ino != st.st_ino) {
    stale = std::move(it->second);
    openFiles().erase(it);
    return Route::kReal;
  }
  Registration& reg = *it->second->reg;
  if (reg.detached) return Route::kDetached;
  ++reg.inFlight;
  *file = it->second;
  return Route::kSimulated;
}

// Waits until no call of a detached registration is in flight, then releases
// the state of its open files. Afterwards nothing calls its simulator.
void retire(const std::shared_ptr<Registration>& reg) {
  if (reg->ops->wake) reg->ops->wake(reg->cookie);
  std::vector<void*> states;
  {
    std::unique_lock<std::mutex> lock(gLock);
    reg->idle.wait(lock, [&] { return reg->inFlight == 0; });
    for (OpenFile* f : reg->files) {
      if (f->released) continue;
      f->released = true;
      states.push_back(f->state);
    }
  }
  if (reg->ops->close)
    for (void* state : states) reg->ops->close(state);
}

void loadPlugins() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* list = getenv("KV_DEVSIM_PLUGINS");
    if (!list) return;
    std::string all(list);
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      std::string path = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!path.empty()) {
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (h) {
          if (auto init = reinterpret_cast<void (*)()>(dlsym(h, "kv_devsim_init"))) init();
        }
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  });
}

int fail(int error) {
  errno = error;
  return -1;
}

// Kernel-style check of a request against the numbers a device knows. Whole
// numbers are compared, so two requests that share type and ordinal but differ
// in direction or size are both served; a number whose type and ordinal match
// a listed one but that equals none is malformed (EINVAL), any other unknown
// (ENOTTY).
int checkRequest(const kv_dev_ops* ops, unsigned long request) {
  int error = ENOTTY;
  for (size_t i = 0; i < ops->request_count; ++i) {
    unsigned long known = ops->requests[i];
    if (known == request) return 0;
    if (_IOC_TYPE(known) == _IOC_TYPE(request) && _IOC_NR(known) == _IOC_NR(request)) error = EINVAL;
  }
  return error;
}

// The simulator's answer: 0 or more, or a negative errno.
int simulatedIoctl(const InFlight& call, unsigned long request, void* arg) {
  const kv_dev_ops* ops = call->reg->ops;
  if (int e = checkRequest(ops, request)) return -e;
  if (!ops->ioctl) return -ENOTTY;
  return ops->ioctl(call->state, request, arg);
}

// The mapping, or MAP_FAILED with *error set.
void* simulatedMmap(const InFlight& call, size_t length, int prot, int flags, off_t offset,
                    int* error) {
  const kv_dev_ops* ops = call->reg->ops;
  if (!ops->mmap) {
    *error = ENODEV;
    return MAP_FAILED;
  }
  *error = 0;
  void* p = ops->mmap(call->state, length, prot, flags, offset, error);
  if (p) return p;
  if (*error == 0) *error = ENOMEM;
  return MAP_FAILED;
}

}  // namespace

extern "C" int kv_dev_register(const char* path, const kv_dev_ops* ops, void* cookie) {
  if (!path || !ops) return fail(EINVAL);
  std::shared_ptr<Registration> old;
  {
    std::lock_guard<std::mutex> lock(gLock);
    std::shared_ptr<Registration>& slot = devices()[path];
    if (slot && slot->ops == ops && slot->cookie == cookie) return 0;  // already this simulator
    old = std::move(slot);
    slot = std::make_shared<Registration>(ops, cookie);
    if (old) old->detached = true;
  }
  if (old) retire(old);
  return 0;
}

extern "C" int kv_dev_unregister(const char* path) {
  if (!path) return fail(EINVAL);
  std::shared_ptr<Registration> reg;
  {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = devices().find(path);
    if (it == devices().end()) return fail(ENOENT);
    reg = std::move(it->second);
    devices().erase(it);
    reg->detached = true;
  }
  retire(reg);
  return 0;
}

extern "C" int kv_dev_open(const char* path, int flags) {
  if (!path) return fail(EINVAL);
  loadPlugins();
  std::shared_ptr<Registration> reg;
  {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = devices().find(path);
    if (it != devices().end()) {
      reg = it->second;
      ++reg->inFlight;
    }
  }
  if (!reg) return kv_open(path, flags);

  void* state = reg->cookie;
  if (reg->ops->open) {
    int r = reg->ops->open(reg->cookie, flags, &state);
    if (r < 0) {
      leave(*reg);
      return fail(-r);
    }
  }
  // Polled, a memfd is always ready, as is a device without a poll operation.
  int fd = memfd_create("kv_dev", MFD_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    int e = errno;
    if (fd >= 0) close(fd);
    if (reg->ops->close) reg->ops->close(state);
    leave(*reg);
    return fail(e);
  }
  std::shared_ptr<OpenFile> stale;  // an entry for this number closed with close(); dropped after the unlock
  {
    std::lock_guard<std::mutex> lock(gLock);
    auto file = std::make_shared<OpenFile>(reg, state, st);
    reg->files.insert(file.get());
    std::shared_ptr<OpenFile>& slot = openFiles()[fd];
    stale = std::move(slot);
    slot = std::move(file);
    // Unregistered meanwhile: the file is detached and unregister, which waits
    // for this call, releases its state.
    if (--reg->inFlight == 0) reg->idle.notify_all();
  }
  return fd;
}

extern "C" int kv_dev_ioctl(int fd, unsigned long request, void* arg) {
  std::shared_ptr<OpenFile> file;
  switch (beginCall(fd, &file)) {
    case Route::kReal:
      return ioctl(fd, request, arg);
    case Route::kDetached:
      return fail(ENODEV);
    case Route::kSimulated:
      break;
  }
  int r;
  {
    InFlight call(std::move(file));
    r = simulatedIoctl(call, request, arg);
  }
  return r < 0 ? fail(-r) : r;
}

extern "C" void* kv_dev_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  std::shared_ptr<OpenFile> file;
  switch (beginCall(fd, &file)) {
    case Route::kReal:
      return mmap(addr, length, prot, flags, fd, offset);
    case Route::kDetached:
      errno = ENODEV;
      return MAP_FAILED;
    case Route::kSimulated:
      break;
  }
  void* p;
  int error;
  {
    InFlight call(std::move(file));
    p = simulatedMmap(call, length, prot, flags, offset, &error);
  }
  if (p == MAP_FAILED) errno = error;
  return p;
}

extern "C" int kv_dev_close(int fd) {
  std::shared_ptr<OpenFile> file;
  {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = openFiles().find(fd);
    if (it != openFiles().end()) {
      file = std::move(it->second);
      openFiles().erase(it);
    }
  }
  // Releases the state now, or when a call still using it returns; nothing if
  // unregister released it. A stale entry goes the same way.
  file.reset();
  return close(fd);
}
