// The TEE driver: one handler per request number, the argument blocks of open
// session and invoke, sessions and shared memory per open file.
#include "tee_device.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace kv::sim {

namespace {

// Reported as impl_id by version.
constexpr uint32_t kImplId = 0x4B56;
// 256 << 20 is 268435456 bytes. shmAlloc answers ENOMEM for anything larger.
constexpr uint64_t kMaxSharedMemory = 256u << 20;
// More parameters than any client sends; a larger count is a malformed block.
constexpr uint32_t kMaxParams = 64;
// shmOp's TEE_SHM_OP_GET_PA reports kPhysicalBase + id * kPhysicalStride. Shared memory id 3 gives
// 0x80300000.
constexpr uint64_t kPhysicalBase = 0x80000000u;
constexpr uint64_t kPhysicalStride = 0x100000u;

// Copies through memcpy, so the caller's argument need not be aligned for T.
template <typename T>
T load(const void* arg) {
  T value;
  memcpy(&value, arg, sizeof value);
  return value;
}

template <typename T>
void store(void* arg, const T& value) {
  memcpy(arg, &value, sizeof value);
}

// memrefsValid rejects a parameter whose attr is not one of these types.
bool knownAttr(uint64_t attr) {
  switch (attr) {
    case TEE_IOCTL_PARAM_ATTR_TYPE_NONE:
    case TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT:
    case TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT:
    case TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INOUT:
    case TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT:
    case TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_OUTPUT:
    case TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INOUT:
      return true;
    default:
      return false;
  }
}

// Relies on the three memref types having consecutive values from INPUT to INOUT.
bool isMemref(uint64_t attr) {
  return attr >= TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT &&
         attr <= TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INOUT;
}

// An argument block in the caller's memory: a header of type Header followed by
// its parameters. Never touches a byte at or past buf_len.
template <typename Header>
struct ArgBlock {
  // The caller's buffer, set by read. write may only follow a read that returned 0.
  uint8_t* base = nullptr;
  Header header{};
  std::vector<tee_ioctl_param> params;

  // 0 or a negative errno.
  int read(const void* arg) {
    // A zero pointer, or one too large to be an address on this host, gives EFAULT. A buffer too
    // short for the header gives EINVAL.
    const auto buf = load<tee_ioctl_buf_data>(arg);
    if (buf.buf_ptr == 0 || buf.buf_ptr > std::numeric_limits<uintptr_t>::max()) return -EFAULT;
    if (buf.buf_len < sizeof(Header)) return -EINVAL;
    base = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(buf.buf_ptr));
    memcpy(&header, base, sizeof header);
    // Counts only whole parameters after the header. A buffer holding the header and two and a
    // half parameters has room 2, so num_params 3 is refused.
    const uint64_t room = (buf.buf_len - sizeof(Header)) / sizeof(tee_ioctl_param);
    if (header.num_params > kMaxParams || header.num_params > room) return -EINVAL;
    params.resize(header.num_params);
    if (!params.empty()) {
      memcpy(params.data(), base + sizeof(Header), params.size() * sizeof(tee_ioctl_param));
    }
    return 0;
  }

  // Puts the header and the same number of parameters back where read found them, so it stays
  // inside buf_len.
  void write() const {
    memcpy(base, &header, sizeof header);
    if (!params.empty()) {
      memcpy(base + sizeof(Header), params.data(), params.size() * sizeof(tee_ioctl_param));
    }
  }
};

}  // namespace

// The driver's shared memory as the applications see it. Used under the
// device lock, with every reference checked.
class TeeDeviceMemory : public TeeMemory {
 public:
  // Keeps a reference to the map of shared memory ids to descriptors, so it must not outlive that
  // map. runApp builds both on its stack.
  explicit TeeDeviceMemory(const std::map<int32_t, int>& fds) : fds_(fds) {}

  // Reads b bytes from offset a, retrying on EINTR and on short reads. Hitting the file's end
  // before b bytes gives false, and bytes may then be partly filled.
  bool read(const tee_ioctl_param& ref, std::vector<uint8_t>* bytes) const override {
    int fd = fdOf(ref);
    if (fd < 0) return false;
    bytes->resize(ref.b);
    size_t done = 0;
    while (done < bytes->size()) {
      ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done,
                        static_cast<off_t>(ref.a + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  bool write(const tee_ioctl_param& ref, const std::vector<uint8_t>& bytes) const override {
    int fd = fdOf(ref);
    if (fd < 0) return false;
    // Clamped to the reference's size b. Extra bytes are left out, not reported.
    const size_t size = std::min<uint64_t>(bytes.size(), ref.b);
    size_t done = 0;
    while (done < size) {
      ssize_t n = pwrite(fd, bytes.data() + done, size - done, static_cast<off_t>(ref.a + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // A c above INT32_MAX would be truncated here, but memrefsValid refuses such references before
  // any application runs.
  int fdOf(const tee_ioctl_param& ref) const {
    auto it = fds_.find(static_cast<int32_t>(ref.c));
    return it == fds_.end() ? -1 : it->second;
  }
  const std::map<int32_t, int>& fds_;
};

// The position of a request in this table is also its index into failures_ and counts_.
const TeeDevice::Request TeeDevice::kRequests[kRequestCount] = {
    {TEE_IOC_VERSION, &TeeDevice::version},
    {TEE_IOC_SHM_ALLOC, &TeeDevice::shmAlloc},
    {TEE_IOC_OPEN_SESSION, &TeeDevice::openSession},
    {TEE_IOC_INVOKE, &TeeDevice::invoke},
    {TEE_IOC_CANCEL, &TeeDevice::cancel},
    {TEE_IOC_CLOSE_SESSION, &TeeDevice::closeSession},
    {TEE_IOC_SET_HOSTNAME, &TeeDevice::setHostName},
    {TEE_IOC_SHM_REGISTER_FD, &TeeDevice::shmRegisterFd},
    {TEE_IOC_SHM_OP, &TeeDevice::shmOp},
};

TeeDevice::TeeDevice(uint64_t token, size_t nodes, bool gpCapable)
    : token_(token), nodes_(nodes, Node{false, gpCapable}) {}

// Built once: every handled request number, then kTeeFileQuery, which the table does not hold. The
// array has requestNumberCount() entries.
const unsigned long* TeeDevice::requestNumbers() {
  static const auto numbers = [] {
    std::array<unsigned long, kRequestCount + 1> n{};
    for (size_t i = 0; i < kRequestCount; ++i) n[i] = kRequests[i].number;
    n[kRequestCount] = kTeeFileQuery;
    return n;
  }();
  return numbers.data();
}

size_t TeeDevice::requestNumberCount() { return kRequestCount + 1; }

// Gives -1 for kTeeFileQuery, so failNext and count ignore that request.
int TeeDevice::indexOf(unsigned long request) {
  for (size_t i = 0; i < kRequestCount; ++i) {
    if (kRequests[i].number == request) return static_cast<int>(i);
  }
  return -1;
}

// Gives ENODEV after shutdown or for a node past the end, and EACCES for a node set to refuse. The
// File stays owned by files_, and its pointer is valid until close.
TeeDevice::File* TeeDevice::open(size_t node, int* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || node >= nodes_.size()) {
    *error = ENODEV;
    return nullptr;
  }
  if (nodes_[node].refuses) {
    *error = EACCES;
    return nullptr;
  }
  auto file = std::make_unique<File>();
  file->node = node;
  files_.push_back(std::move(file));
  return files_.back().get();
}

// Drops every session and shared memory the file owns, then the file itself. The pointer must not
// be used afterwards.
void TeeDevice::close(File* file) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = it->second.owner == file ? sessions_.erase(it) : std::next(it);
  }
  for (auto it = shms_.begin(); it != shms_.end();) {
    it = it->second.owner == file ? shms_.erase(it) : std::next(it);
  }
  files_.erase(std::remove_if(files_.begin(), files_.end(),
                              [&](const std::unique_ptr<File>& f) { return f.get() == file; }),
               files_.end());
}

// The query bypasses failure injection and counting. Otherwise a pending failure is used up
// without running the handler and returns its stored positive code negated. Only results of 0 or
// more are counted. openSession and invoke return 0 even when the block's ret reports an error.
int TeeDevice::ioctl(File* file, unsigned long request, void* arg) {
  if (!arg) return -EFAULT;
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return -ENODEV;
  if (request == kTeeFileQuery) return query(*file, arg);
  const int found = indexOf(request);
  if (found < 0) return -ENOTTY;
  const size_t index = static_cast<size_t>(found);
  PendingFailure& failure = failures_[index];
  if (failure.remaining > 0) {
    --failure.remaining;
    return -failure.error;
  }
  int result = (this->*kRequests[index].handle)(*file, arg);
  if (result >= 0) ++counts_[index];
  return result;
}

// From here on, open and every ioctl give ENODEV. close still releases a file.
void TeeDevice::shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
}

int TeeDevice::version(File& file, void* arg) {
  tee_ioctl_version_data data{};
  data.impl_id = kImplId;
  data.gen_caps = nodes_[file.node].gpCapable ? TEE_GEN_CAP_GP : 0;
  store(arg, data);
  return 0;
}

// The map keeps its own descriptor and the caller gets a close-on-exec duplicate as the ioctl's
// result. errno is saved before the erase, because closing the stored descriptor could change it.
// Ids only grow and are never reused, and ENOMEM comes once INT32_MAX is reached.
int TeeDevice::addSharedMemory(File& file, UniqueFd fd, uint64_t size, int32_t* id) {
  if (nextShmId_ == std::numeric_limits<int32_t>::max()) return -ENOMEM;
  auto it = shms_.emplace(nextShmId_, SharedMemory{&file, std::move(fd), size}).first;
  const int handed = fcntl(it->second.fd.get(), F_DUPFD_CLOEXEC, 0);
  if (handed < 0) {
    const int e = errno;
    shms_.erase(it);
    return -e;
  }
  *id = nextShmId_++;
  return handed;
}

// Size 0 or any flag gives EINVAL. The memfd is sized before registering, and the id is written
// back only after it succeeds.
int TeeDevice::shmAlloc(File& file, void* arg) {
  auto data = load<tee_ioctl_shm_alloc_data>(arg);
  if (data.size == 0 || data.flags != 0) return -EINVAL;
  if (data.size > kMaxSharedMemory) return -ENOMEM;
  UniqueFd fd(memfd_create("tee_shm", MFD_CLOEXEC));
  if (!fd.valid()) return -errno;
  if (ftruncate(fd.get(), static_cast<off_t>(data.size)) != 0) return -errno;
  int32_t id;
  int result = addSharedMemory(file, std::move(fd), data.size, &id);
  if (result < 0) return result;
  data.id = id;
  store(arg, data);
  return result;
}

// Only a non-empty regular file is accepted. It is duplicated so that the driver's copy outlives
// the caller's descriptor, and its size at registration is the size memrefsValid checks against.
int TeeDevice::shmRegisterFd(File& file, void* arg) {
  auto data = load<tee_ioctl_shm_register_fd_data>(arg);
  if (data.fd < 0 || data.fd > std::numeric_limits<int>::max()) return -EINVAL;
  struct stat st;
  if (fstat(static_cast<int>(data.fd), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    return -EINVAL;
  }
  UniqueFd fd(fcntl(static_cast<int>(data.fd), F_DUPFD_CLOEXEC, 0));
  if (!fd.valid()) return -errno;
  int32_t id;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  int result = addSharedMemory(file, std::move(fd), size, &id);
  if (result < 0) return result;
  data.size = size;
  data.id = id;
  store(arg, data);
  return result;
}

// Every parameter needs a known type. A memref must also name an existing shared memory of any
// open file and lie within it. Testing b against size - a after a <= size avoids overflow: size
// 4096, a 4000 and b 100 fails because 100 > 96.
bool TeeDevice::memrefsValid(const std::vector<tee_ioctl_param>& params) const {
  for (const tee_ioctl_param& p : params) {
    if (!knownAttr(p.attr)) return false;
    if (!isMemref(p.attr)) continue;
    if (p.c > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    auto it = shms_.find(static_cast<int32_t>(p.c));
    if (it == shms_.end()) return false;
    const uint64_t size = it->second.size;
    if (p.a > size || p.b > size - p.a) return false;
  }
  return true;
}

// ret_origin is set to the trusted application before the call, so every status the application
// returns is reported as its own.
uint32_t TeeDevice::runApp(const TeeApp& app, uint32_t func, std::vector<tee_ioctl_param>& params,
                           uint32_t* origin) {
  std::map<int32_t, int> fds;
  for (const auto& [id, shm] : shms_) fds.emplace(id, shm.fd.get());
  TeeDeviceMemory memory(fds);
  *origin = TEEC_ORIGIN_TRUSTED_APP;
  return app.invoke(func, params, memory);
}

// A malformed block returns the error without writing anything back. Otherwise the result goes
// into ret and ret_origin, and session stays 0 on failure. New ids skip 0 and any id still in use.
// The parameters are checked but no application runs.
int TeeDevice::openSession(File& file, void* arg) {
  ArgBlock<tee_ioctl_open_session_arg> block;
  if (int e = block.read(arg)) return e;
  auto& h = block.header;
  h.session = 0;
  const TeeApp* app = findTeeApp(h.uuid);
  if (!app) {
    h.ret = TEEC_ERROR_ITEM_NOT_FOUND;
    h.ret_origin = TEEC_ORIGIN_COMMS;
  } else if (!memrefsValid(block.params)) {
    h.ret = TEEC_ERROR_BAD_PARAMETERS;
    h.ret_origin = TEEC_ORIGIN_TEE;
  } else {
    while (nextSession_ == 0 || sessions_.count(nextSession_)) ++nextSession_;
    h.session = nextSession_++;
    sessions_.emplace(h.session, Session{&file, app});
    h.ret = TEEC_SUCCESS;
    h.ret_origin = TEEC_ORIGIN_TRUSTED_APP;
  }
  block.write();
  return 0;
}

// The session must exist and belong to this file. A foreign session is reported the same way as
// bad parameters.
int TeeDevice::invoke(File& file, void* arg) {
  ArgBlock<tee_ioctl_invoke_arg> block;
  if (int e = block.read(arg)) return e;
  auto& h = block.header;
  auto it = sessions_.find(h.session);
  if (it == sessions_.end() || it->second.owner != &file || !memrefsValid(block.params)) {
    h.ret = TEEC_ERROR_BAD_PARAMETERS;
    h.ret_origin = TEEC_ORIGIN_TEE;
  } else {
    h.ret = runApp(*it->second.app, h.func, block.params, &h.ret_origin);
  }
  block.write();
  return 0;
}

// Accepts any request and does nothing, yet still counts as a success.
int TeeDevice::cancel(File&, void*) { return 0; }

int TeeDevice::closeSession(File& file, void* arg) {
  const auto data = load<tee_ioctl_close_session_arg>(arg);
  auto it = sessions_.find(data.session);
  if (it == sessions_.end() || it->second.owner != &file) return -EINVAL;
  sessions_.erase(it);
  return 0;
}

// A name without a NUL inside its array is refused. The whole array is copied, so query returns it
// unchanged.
int TeeDevice::setHostName(File& file, void* arg) {
  const auto name = load<tee_ioctl_hostname>(arg);
  if (!memchr(name.name, '\0', sizeof name.name)) return -EINVAL;
  memcpy(file.hostName.data(), name.name, sizeof name.name);
  file.haveHost = true;
  return 0;
}

// The id may belong to any open file. Flushing has nothing to do and only succeeds.
int TeeDevice::shmOp(File&, void* arg) {
  auto data = load<tee_ioctl_shm_op_data>(arg);
  if (!shms_.count(data.id)) return -EINVAL;
  switch (data.op) {
    case TEE_SHM_OP_GET_PA:
      data.pa = kPhysicalBase + static_cast<uint64_t>(data.id) * kPhysicalStride;
      store(arg, data);
      return 0;
    case TEE_SHM_OP_FLUSH_CACHE:
      return 0;
    default:
      return -EINVAL;
  }
}

int TeeDevice::query(File& file, void* arg) {
  TeeFileQuery q{};
  q.driver = token_;
  q.haveHost = file.haveHost ? 1 : 0;
  memcpy(q.hostName, file.hostName.data(), sizeof q.hostName);
  store(arg, q);
  return 0;
}

// The sign of error is ignored. An error of 0 or a times of 0 or less clears the pending failure.
// Otherwise the next `times` calls of that request fail without running.
void TeeDevice::failNext(unsigned long request, int error, int times) {
  int index = indexOf(request);
  if (index < 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  int code = error < 0 ? -error : error;
  failures_[index] = code == 0 || times <= 0 ? PendingFailure{} : PendingFailure{code, times};
}

// A node past the end is ignored. Only later opens see the change.
void TeeDevice::setNodeRefuses(size_t node, bool refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (node < nodes_.size()) nodes_[node].refuses = refuse;
}

void TeeDevice::setNodeGpCapable(size_t node, bool capable) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (node < nodes_.size()) nodes_[node].gpCapable = capable;
}

size_t TeeDevice::openFiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.size();
}

size_t TeeDevice::sessions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.size();
}

size_t TeeDevice::sharedMemories() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shms_.size();
}

// An unknown request, kTeeFileQuery included, counts 0.
uint64_t TeeDevice::count(unsigned long request) const {
  int index = indexOf(request);
  std::lock_guard<std::mutex> lock(mutex_);
  return index < 0 ? 0 : counts_[static_cast<size_t>(index)];
}

}  // namespace kv::sim
