// The TEE driver behind the seam: nodes, open files, sessions, shared memory
// and the handling of each request. Shared by the TeeDriver and every open
// file, so a file that outlives the driver still meets a live object (which
// refuses its calls). One mutex guards everything; no call waits under it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capi/tee_ioctl.h"
#include "tee_apps.h"
#include "unique_fd.h"

namespace kv::sim {

// Asks an open file for its host name and the driver it belongs to; known to
// the seam but not part of the driver's interface.
struct TeeFileQuery {
  uint64_t driver;  // out: the token of the driver serving the file
  uint32_t haveHost;
  char hostName[TEE_HOSTNAME_SIZE];
  uint32_t reserved;
};
static_assert(sizeof(TeeFileQuery) == 32, "TeeFileQuery");
constexpr unsigned long kTeeFileQuery = _IOR('k', 0x7F, TeeFileQuery);

class TeeDevice {
 public:
  static constexpr size_t kRequestCount = 9;

  // One descriptor open on a node.
  struct File {
    size_t node;
    bool haveHost = false;
    std::array<char, TEE_HOSTNAME_SIZE> hostName{};
  };

  TeeDevice(uint64_t token, size_t nodes, bool gpCapable);
  uint64_t token() const { return token_; }  // names the driver to the file query

  // The numbers the seam lets through: the nine requests and the file query.
  static const unsigned long* requestNumbers();
  static size_t requestNumberCount();

  // Opens a file on a node: the file, or null with *error (EACCES, ENODEV).
  File* open(size_t node, int* error);
  // Releases a file with its sessions and shared memory. Also after shutdown.
  void close(File* file);
  // One call whose number the seam checked: 0 or more, or a negative errno.
  int ioctl(File* file, unsigned long request, void* arg);
  // Refuses every later open and call (ENODEV). Idempotent.
  void shutdown();

  void failNext(unsigned long request, int error, int times);
  void setNodeRefuses(size_t node, bool refuse);
  void setNodeGpCapable(size_t node, bool capable);
  size_t openFiles() const;
  size_t sessions() const;
  size_t sharedMemories() const;
  uint64_t count(unsigned long request) const;

 private:
  using Handler = int (TeeDevice::*)(File& file, void* arg);
  struct Request {
    unsigned long number;
    Handler handle;
  };
  struct PendingFailure {
    int error = 0;
    int remaining = 0;
  };
  struct Node {
    bool refuses = false;
    bool gpCapable = true;
  };
  struct SharedMemory {
    const File* owner;
    UniqueFd fd;  // the driver's own descriptor of the memory
    uint64_t size;
  };
  struct Session {
    const File* owner;
    const TeeApp* app;
  };
  static const Request kRequests[kRequestCount];
  static int indexOf(unsigned long request);  // -1 when not one of the nine

  int version(File& file, void* arg);
  int shmAlloc(File& file, void* arg);
  int openSession(File& file, void* arg);
  int invoke(File& file, void* arg);
  int cancel(File& file, void* arg);
  int closeSession(File& file, void* arg);
  int setHostName(File& file, void* arg);
  int shmRegisterFd(File& file, void* arg);
  int shmOp(File& file, void* arg);
  int query(File& file, void* arg);

  // Keeps a shared-memory object and hands the caller a descriptor of it: the
  // descriptor, or a negative errno.
  int addSharedMemory(File& file, UniqueFd fd, uint64_t size, int32_t* id);
  // Checks the memory references of a parameter list and runs the call.
  uint32_t runApp(const TeeApp& app, uint32_t func, std::vector<tee_ioctl_param>& params,
                  uint32_t* origin);
  bool memrefsValid(const std::vector<tee_ioctl_param>& params) const;

  const uint64_t token_;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::vector<Node> nodes_;
  std::vector<std::unique_ptr<File>> files_;
  std::map<int32_t, SharedMemory> shms_;
  std::map<uint32_t, Session> sessions_;
  int32_t nextShmId_ = 1;
  uint32_t nextSession_ = 1;
  std::array<uint64_t, kRequestCount> counts_{};
  std::array<PendingFailure, kRequestCount> failures_{};
};

}  // namespace kv::sim
