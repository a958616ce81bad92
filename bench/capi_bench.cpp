// Cost of one invoke round trip through capi_transact (request parcel in a
// shared block, the dispatcher, the proxy's TEE_IOC_INVOKE on the simulated
// driver, the reply written back) against the bare TEE_IOC_INVOKE ioctl with
// the same argument block on the same simulated device, and the mapping of
// the block alone. They alternate round by round; best of several rounds.
//
//   capi_bench [invokes per round] [rounds]
#include <android/hidl/allocator/1.0/IAllocator.h>
#include <fcntl.h>
#include <hidlmemory/mapping.h>
#include <kv/devsim.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "ClientApiDevice.h"
#include "sim/handset.h"
#include "sim/tee_driver.h"

namespace {

using android::sp;
using android::hardware::hidl_memory;
using android::hardware::Parcel;
using Clock = std::chrono::steady_clock;
using vendor::quorvantis::hardware::capi::V2_0::implementation::ClientApiDevice;

// The adder's invoke: {a, b} in, a + b out.
struct InvokeBlock {
  tee_ioctl_invoke_arg header{};
  tee_ioctl_param params[2]{};
};

void bestMicros(int count, int rounds, std::vector<std::function<void()>> bodies,
                  std::vector<double>* best) {
  best->assign(bodies.size(), 1e30);
  for (int r = 0; r < rounds; ++r) {
    for (size_t b = 0; b < bodies.size(); ++b) {
      auto start = Clock::now();
      for (int i = 0; i < count; ++i) bodies[b]();
      double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
      if (us < (*best)[b]) (*best)[b] = us;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? atoi(argv[2]) : 7;
  setenv("KV_LOG_LEVEL", "S", 0);
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  auto driver = kv::sim::TeeDriver::create({}, &error);
  if (!handset || !driver) {
    fprintf(stderr, "capi_bench: %s\n", error.c_str());
    return 1;
  }
  sp<ClientApiDevice> device = new ClientApiDevice(android::QorxClientApiDaemonProxy::getInstance());

  hidl_memory memory;
  android::hidl::allocator::V1_0::IAllocator::getService("ashmem")->allocate(
      4096, [&](bool ok, const hidl_memory& m) {
        if (ok) memory = m;
      });
  sp<android::hidl::memory::V1_0::IMemory> mapping = android::hardware::mapMemory(memory);
  auto* block = static_cast<uint8_t*>(static_cast<void*>(mapping->getPointer()));
  auto put = [&](const Parcel& p) {
    uint32_t length = static_cast<uint32_t>(p.dataSize());
    memcpy(block, &length, 4);
    memcpy(block + 4, p.data(), length);
  };

  // A context and an adder session through the daemon.
  Parcel init;
  char name[130] = "tta";
  init.write(name, 129);
  put(init);
  if (device->capi_transact(0, memory) != 0) return 1;
  int32_t fd = 0;
  memcpy(&fd, block + 4, 4);
  std::vector<uint8_t> open(sizeof(tee_ioctl_open_session_arg));
  memcpy(open.data(), kv::sim::kTeeAdderUuid, 16);
  Parcel openRequest;
  openRequest.writeInt32(fd);
  openRequest.writeUint32(static_cast<uint32_t>(open.size()));
  openRequest.write(open.data(), open.size());
  put(openRequest);
  if (device->capi_transact(2, memory) != 0) return 1;
  tee_ioctl_open_session_arg opened{};
  memcpy(&opened, block + 4, sizeof(opened));  // the reply starts with the block
  InvokeBlock invoke;
  invoke.header.session = opened.session;
  invoke.header.num_params = 2;
  invoke.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, 40, 2, 0};
  invoke.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};
  Parcel invokeRequest;
  invokeRequest.writeInt32(fd);
  invokeRequest.writeUint32(sizeof(invoke));
  invokeRequest.write(&invoke, sizeof(invoke));

  InvokeBlock bare = invoke;
  std::vector<double> best;
  bestMicros(count, rounds,
             {[&] {
                put(invokeRequest);
                if (device->capi_transact(5, memory) != 0) abort();
              },
              [&] {
                tee_ioctl_buf_data buf{reinterpret_cast<uintptr_t>(&bare), sizeof(bare)};
                if (kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf) != 0) abort();
              },
              [&] {
                // What the daemon pays per request for mapping the block.
                sp<android::hidl::memory::V1_0::IMemory> m = android::hardware::mapMemory(memory);
                if (m == nullptr) abort();
                static_cast<volatile uint8_t*>(static_cast<void*>(m->getPointer()))[0];
              }},
             &best);
  InvokeBlock answer{};
  memcpy(&answer, block + 4, sizeof(answer));
  if (answer.params[1].a != 42 || bare.params[1].a != 42) {
    fprintf(stderr, "capi_bench: wrong sum\n");
    return 1;
  }
  printf("capi_transact invoke: %.2f us\nbare TEE_IOC_INVOKE:  %.2f us\nratio: %.2f\n"
         "mapping the block:    %.2f us\n",
         best[0], best[1], best[0] / best[1], best[2]);
  return 0;
}
