// The toy trusted applications of the simulated TEE driver, found by UUID.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "capi/tee_ioctl.h"

namespace kv::sim {

// The shared memory a memory reference names. The driver checks every
// reference against its object before an application runs.
class TeeMemory {
 public:
  virtual ~TeeMemory() = default;
  // The b bytes at offset a of object c.
  virtual bool read(const tee_ioctl_param& ref, std::vector<uint8_t>* bytes) const = 0;
  // Writes the bytes at offset a of object c; at most b of them.
  virtual bool write(const tee_ioctl_param& ref, const std::vector<uint8_t>& bytes) const = 0;
};

struct TeeApp {
  const uint8_t* uuid;  // 16 bytes
  // Runs function func on the parameters (outputs written in place): a TEEC
  // status.
  uint32_t (*invoke)(uint32_t func, std::vector<tee_ioctl_param>& params, const TeeMemory& memory);
};

// The application with that UUID, or null.
const TeeApp* findTeeApp(const uint8_t uuid[16]);

}  // namespace kv::sim
