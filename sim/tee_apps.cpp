// The adder and the echo application.
#include "tee_apps.h"

#include <string.h>

#include "sim/tee_driver.h"

namespace kv::sim {

// Matched by findTeeApp on all 16 bytes.
const uint8_t kTeeAdderUuid[16] = {0x6b, 0x76, 0x61, 0x64, 0x64, 0x65, 0x72, 0x00,
                                   0x8a, 0x1f, 0x4c, 0x2e, 0x90, 0x00, 0x00, 0x01};
const uint8_t kTeeEchoUuid[16] = {0x6b, 0x76, 0x65, 0x63, 0x68, 0x6f, 0x00, 0x00,
                                  0x8a, 0x1f, 0x4c, 0x2e, 0x90, 0x00, 0x00, 0x02};

namespace {

// True when attr is either of the two given parameter types. Both applications also use it to
// accept their output parameter.
bool isInput(uint64_t attr, uint64_t in, uint64_t inout) { return attr == in || attr == inout; }

// Adds the a and b fields of the first parameter into the a field of the second and zeroes its b.
// Any function other than 0, fewer than two parameters or other parameter types is rejected before
// anything is written.
uint32_t adderInvoke(uint32_t func, std::vector<tee_ioctl_param>& params, const TeeMemory&) {
  if (func != 0 || params.size() < 2 ||
      !isInput(params[0].attr, TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT,
               TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INOUT) ||
      !isInput(params[1].attr, TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT,
               TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INOUT)) {
    return TEEC_ERROR_BAD_PARAMETERS;
  }
  params[1].a = params[0].a + params[0].b;
  params[1].b = 0;
  return TEEC_SUCCESS;
}

uint32_t echoInvoke(uint32_t func, std::vector<tee_ioctl_param>& params, const TeeMemory& memory) {
  if (func != 0 || params.size() < 2 ||
      !isInput(params[0].attr, TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT,
               TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INOUT) ||
      !isInput(params[1].attr, TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_OUTPUT,
               TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INOUT)) {
    return TEEC_ERROR_BAD_PARAMETERS;
  }
  // The b fields are sizes. With an input of 10 bytes and an output room of 4, the output's b
  // becomes 10, so the caller learns the size to retry with.
  if (params[1].b < params[0].b) {
    params[1].b = params[0].b;  // the size needed
    return TEEC_ERROR_SHORT_BUFFER;
  }
  // Memory reads the b bytes at offset a of the object c named in the input. Since the output room
  // is at least the input size here, the write copies every byte.
  std::vector<uint8_t> bytes;
  if (!memory.read(params[0], &bytes) || !memory.write(params[1], bytes)) {
    return TEEC_ERROR_GENERIC;
  }
  params[1].b = params[0].b;
  return TEEC_SUCCESS;
}

// The applications findTeeApp can return, searched in order.
const TeeApp kApps[] = {
    {kTeeAdderUuid, adderInvoke},
    {kTeeEchoUuid, echoInvoke},
};

}  // namespace

const TeeApp* findTeeApp(const uint8_t uuid[16]) {
  for (const TeeApp& app : kApps) {
    if (memcmp(app.uuid, uuid, sizeof kTeeAdderUuid) == 0) return &app;
  }
  return nullptr;
}

}  // namespace kv::sim
