// The simulated TEE driver: device nodes "/dev/tee%zu" answering the nine
// requests of <capi/tee_ioctl.h> through the device seam (which checks each
// number whole, direction and size included).
//
// - TEE_IOC_VERSION: impl_id 0x4B56, impl_caps 0, gen_caps TEE_GEN_CAP_GP
//   unless the node is set not GP-capable.
// - TEE_IOC_SHM_ALLOC: a memfd of the requested size (1 byte to 256 MiB, flags
//   0); the result is a new descriptor of it in the calling process, mappable
//   with mmap, and the record's id names it.
// - TEE_IOC_SHM_REGISTER_FD: registers a regular file or memfd of the caller
//   (not empty); size out from fstat, id out, the result a new descriptor of it.
//   Anything else is refused with EINVAL.
// - Shared memory stays alive until the open file that created or registered
//   it is closed; the descriptors handed out may be closed earlier (the driver
//   keeps its own).
// - TEE_IOC_OPEN_SESSION / TEE_IOC_INVOKE: the argument block is read from
//   and written back to buf_ptr, never beyond buf_len; a block shorter than
//   its header or whose num_params do not fit fails with EINVAL. The driver's
//   verdict is in ret/ret_origin with the ioctl returning 0: an unknown UUID
//   gives TEEC_ERROR_ITEM_NOT_FOUND from TEEC_ORIGIN_COMMS; an unknown session
//   (or one of another open file), an unknown parameter type or a memory
//   reference outside its shared memory gives TEEC_ERROR_BAD_PARAMETERS from
//   TEEC_ORIGIN_TEE; a trusted application answers from TEEC_ORIGIN_TRUSTED_APP.
// - TEE_IOC_CANCEL: accepted; no call ever waits, so there is nothing to stop.
// - TEE_IOC_CLOSE_SESSION: an unknown session, or one of another open file,
//   fails with EINVAL.
// - TEE_IOC_SET_HOSTNAME: 16 bytes holding a NUL-terminated name, else EINVAL.
// - TEE_IOC_SHM_OP: op 0 gives the made-up physical address 0x80000000 +
//   id * 0x100000, op 1 (flush) does nothing; an unknown id or op: EINVAL.
//
// Sessions and shared memory belong to the open file that made them and go
// when it is closed. Every call is thread-safe and none blocks. One TeeDriver
// serves a process at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "capi/tee_ioctl.h"

namespace kv::sim {

class TeeDevice;

struct TeeOptions {
  size_t nodes = 1;        // serves "/dev/tee0" .. "/dev/tee<nodes-1>" (0: no node at all)
  bool gpCapable = true;   // TEE_IOC_VERSION reports TEE_GEN_CAP_GP
};

class TeeDriver {
 public:
  // Registers the nodes with the device seam. Null with a message in *error
  // when another TeeDriver of this process is alive or a node cannot be
  // registered.
  static std::unique_ptr<TeeDriver> create(const TeeOptions& options = {},
                                           std::string* error = nullptr);
  // Refuses every later call (ENODEV), unregisters every node and releases the
  // sessions and shared memory of the files still open. Safe while calls are
  // in flight on other threads.
  ~TeeDriver();
  TeeDriver(const TeeDriver&) = delete;
  TeeDriver& operator=(const TeeDriver&) = delete;

  // The next `times` calls of `request`, on any open file, fail with errno
  // `error` (positive) and change nothing. Replaces what was pending for that
  // number; times <= 0 or error 0 cancels it.
  void failNext(unsigned long request, int error, int times = 1);
  void setNodeRefuses(size_t node, bool refuse);   // opening that node fails with EACCES
  void setNodeGpCapable(size_t node, bool capable);
  std::string hostName(int fd) const;   // host name last set on that descriptor, "" if none / unknown fd
  size_t openFiles() const;             // descriptors of the driver open now
  size_t sessions() const;              // open sessions, all files
  size_t sharedMemories() const;        // shared-memory objects alive
  uint64_t count(unsigned long request) const;   // successful calls of that number

 private:
  TeeDriver(std::shared_ptr<TeeDevice> device, size_t nodes);
  std::shared_ptr<TeeDevice> device_;
  size_t nodes_;
};

// Toy trusted applications, opened by UUID through TEE_IOC_OPEN_SESSION.
// Function 0 of each; any other function answers TEEC_ERROR_BAD_PARAMETERS.
// Adder: VALUE_INPUT params[0] {a, b} -> VALUE_OUTPUT params[1].a = a + b
// (b = 0).
extern const uint8_t kTeeAdderUuid[16];
// Echo: MEMREF_INPUT params[0] copied into MEMREF_OUTPUT params[1], whose size
// becomes the input's; an output smaller than the input answers
// TEEC_ERROR_SHORT_BUFFER with the size needed in params[1].b.
extern const uint8_t kTeeEchoUuid[16];

}  // namespace kv::sim
