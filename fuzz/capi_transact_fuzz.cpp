// Arbitrary request blocks and codes through capi_transact against the
// simulated TEE driver. Input: byte 0 the code (0..11 as is, 255 for
// 0xFFFFFFFF, others as is), byte 1 flags (bit 0: the parcel's first word is
// replaced by an open context), bytes 2-3 the block size (little-endian),
// then the block's bytes (length word and parcel), zero-filled to its size.
#include <android/hidl/allocator/1.0/IAllocator.h>
#include <hidlmemory/mapping.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "ClientApiDevice.h"
#include "capi_client/RequestBlock.h"
#include "sim/handset.h"
#include "sim/tee_driver.h"

namespace {

using android::sp;
using android::hardware::hidl_memory;
using android::hardware::Parcel;
using vendor::quorvantis::hardware::capi::V2_0::implementation::ClientApiDevice;
using vendor::quorvantis::hardware::capi::V2_0::implementation::kContextNameSize;

struct World {
  std::unique_ptr<kv::sim::Handset> handset = kv::sim::Handset::createBare();
  std::unique_ptr<kv::sim::TeeDriver> driver = kv::sim::TeeDriver::create();
  sp<ClientApiDevice> device = new ClientApiDevice(android::QorxClientApiDaemonProxy::getInstance());
};

World& world() {
  static World* w = [] {
    setenv("KV_LOG_LEVEL", "S", 0);
    return new World();
  }();
  return *w;
}

// The request block, as a client of the daemon holds it.
using Mapped = capi_client::RequestBlock;

// Runs one request on a fresh block; returns the context a code-0 reply names.
int32_t run(uint32_t code, const uint8_t* bytes, size_t size, uint64_t blockSize) {
  Mapped block(blockSize);
  if (block.mapping == nullptr) return 0;
  if (size > 0) memcpy(block.base(), bytes, size < blockSize ? size : blockSize);
  int32_t result = world().device->capi_transact(code, block.memory);
  int32_t context = 0;
  if (code == 0 && result == 0 && blockSize >= 8) memcpy(&context, block.base() + 4, 4);
  return context;
}

void closeContext(int32_t fd) {
  Parcel request;
  request.writeInt32(fd);
  uint8_t bytes[8];
  uint32_t length = 4;
  memcpy(bytes, &length, 4);
  memcpy(bytes + 4, request.data(), 4);
  run(7, bytes, sizeof(bytes), sizeof(bytes));
}

int32_t openContext() {
  std::vector<uint8_t> bytes(4 + kContextNameSize + 3, 0);
  uint32_t length = 132;
  memcpy(bytes.data(), &length, 4);
  memcpy(bytes.data() + 4, "tta", 3);
  return run(0, bytes.data(), bytes.size(), 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t code = data[0] == 255 ? 0xFFFFFFFFu : data[0];
  const bool useContext = (data[1] & 1) != 0;
  const uint64_t blockSize = 1 + (static_cast<uint64_t>(data[2]) | static_cast<uint64_t>(data[3]) << 8);
  std::vector<uint8_t> bytes(data + 4, data + size);
  int32_t context = openContext();
  if (useContext && bytes.size() >= 8) memcpy(bytes.data() + 4, &context, 4);
  int32_t opened = run(code, bytes.data(), bytes.size(), blockSize);
  if (opened > 0) closeContext(opened);
  if (context > 0) closeContext(context);
  return 0;
}
