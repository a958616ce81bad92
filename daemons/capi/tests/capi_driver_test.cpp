// The daemon with its real proxy against the simulated TEE driver: every
// request code through capi_transact, the device-node search, driver errors
// and their statuses, and shared memory handed out as mappable handles.
#include <android/hidl/allocator/1.0/IAllocator.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <hidlmemory/mapping.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ClientApiDevice.h"
#include "capi_client/RequestBlock.h"
#include "TeeLogRecorder.h"
#include "sim/handset.h"
#include "sim/tee_driver.h"

namespace {

using android::sp;
using android::hardware::hidl_memory;
using android::hardware::Parcel;
using android::hidl::allocator::V1_0::IAllocator;
using android::hidl::memory::V1_0::IMemory;
using capi_test::teeLogHas;
using vendor::quorvantis::hardware::capi::V2_0::ErrorCode;
using vendor::quorvantis::hardware::capi::V2_0::MmapBufferInfo;
using vendor::quorvantis::hardware::capi::V2_0::implementation::ClientApiDevice;
using vendor::quorvantis::hardware::capi::V2_0::implementation::kContextNameSize;

using capi_client::ArgBlock;
using capi_client::fdBlockRequest;
using capi_client::fdPairRequest;
using Block = capi_client::RequestBlock;

// Must equal kCapiProxyTag, the tag that every proxy log line carries.
constexpr const char* kProxyTag = "ClientApi-Daemon-Proxy";

class CapiDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Each test starts from a bare simulated handset; the driver comes later, from startDriver, so
    // a test can choose its node options first.
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
    // The log recorder is process-wide, so it is emptied for each test.
    capi_test::clearTeeLog();
    // The real process-wide proxy, so every request reaches the simulated driver.
    device_ = new ClientApiDevice(android::QorxClientApiDaemonProxy::getInstance());
  }
  void TearDown() override {
    device_ = nullptr;
    driver_.reset();
  }
  void startDriver(const kv::sim::TeeOptions& options = {}) {
    std::string error;
    driver_ = kv::sim::TeeDriver::create(options, &error);
    ASSERT_NE(driver_, nullptr) << error;
  }
  int32_t transact(uint32_t code, const Parcel& request) {
    // Each transact maps a fresh 4096-byte block holding the request; the reply is read back from
    // block_ after the call.
    block_ = std::make_unique<Block>(4096);
    block_->put(request);
    return device_->capi_transact(code, block_->memory);
  }
  // Code 0; returns the reply's context and status.
  std::pair<int32_t, uint32_t> initialize(const char* name) {
    // The name sits in a fixed kContextNameSize field, zero-padded and always terminated.
    char field[kContextNameSize]{};
    strncpy(field, name, sizeof(field) - 1);
    Parcel request;
    request.write(field, sizeof(field));
    EXPECT_EQ(transact(0, request), 0);
    // The code 0 reply is 8 bytes: the 4-byte context descriptor, then the 4-byte TEEC status.
    Parcel reply = block_->reply();
    EXPECT_EQ(reply.dataSize(), 8u);
    int32_t fd = 0;
    reply.read(&fd, 4);
    return {fd, reply.readUint32()};
  }
  template <typename Header>
  uint32_t sendBlock(uint32_t code, int32_t fd, ArgBlock<Header>* arg) {
    // Codes 2 and 5 carry the descriptor and the argument block. On success the reply holds the
    // block as the driver left it, followed by a zero status word.
    int32_t result = transact(code, fdBlockRequest(fd, arg->bytes()));
    if (result == 0) {
      Parcel reply = block_->reply();
      std::vector<uint8_t> back(arg->bytes().size());
      EXPECT_EQ(reply.read(back.data(), back.size()), android::OK);
      arg->read(back);
      EXPECT_EQ(reply.readInt32(), 0);
    }
    // A non-zero result is the TEEC status, and no reply is parsed.
    return static_cast<uint32_t>(result);
  }
  uint32_t openAdder(int32_t fd, uint32_t* session) {
    ArgBlock<tee_ioctl_open_session_arg> open;
    // The simulated driver's adder TA, called with two parameters.
    memcpy(open.header.uuid, kv::sim::kTeeAdderUuid, 16);
    open.header.num_params = 2;
    uint32_t status = sendBlock(2, fd, &open);
    *session = open.header.session;
    EXPECT_EQ(open.header.ret, 0u);
    return status;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<kv::sim::TeeDriver> driver_;
  sp<ClientApiDevice> device_;
  std::unique_ptr<Block> block_;
};

TEST_F(CapiDriverTest, EveryRequestCodeAgainstTheDriver) {
  startDriver();
  // Takes one context through every request code: open session, invoke, cancel, close session,
  // shared memory, physical address, flush, and finally the close of the context itself.
  auto [fd, status] = initialize("tta");
  ASSERT_EQ(status, TEEC_SUCCESS);
  ASSERT_GT(fd, 0);
  // The driver records the host name set on each descriptor.
  EXPECT_EQ(driver_->hostName(fd), "tta");

  uint32_t session = 0;
  ASSERT_EQ(openAdder(fd, &session), 0u);
  // The driver counts open sessions; closing this one below brings the count back to 0.
  EXPECT_EQ(driver_->sessions(), 1u);

  ArgBlock<tee_ioctl_invoke_arg> invoke;
  invoke.header.func = 0;
  invoke.header.session = session;
  invoke.header.num_params = 2;
  // The test expects the adder to put 40 + 2 into the output parameter's a.
  invoke.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, 40, 2, 0};
  invoke.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};
  ASSERT_EQ(sendBlock(5, fd, &invoke), 0u);
  EXPECT_EQ(invoke.header.ret, 0u);
  EXPECT_EQ(invoke.params[1].a, 42u);

  Parcel cancel;
  cancel.writeInt32(fd);
  // cancel_id 9 with the session; the driver counts the TEE_IOC_CANCEL requests it receives.
  tee_ioctl_cancel_arg arg{9, session};
  cancel.write(&arg, sizeof(arg));
  EXPECT_EQ(transact(6, cancel), 0);
  EXPECT_EQ(driver_->count(TEE_IOC_CANCEL), 1u);

  // Code 3 closes the session named by the pair's second word.
  EXPECT_EQ(transact(3, fdPairRequest(fd, static_cast<int32_t>(session))), 0);
  EXPECT_EQ(driver_->sessions(), 0u);

  int32_t shmId = -1;
  device_->createMmapBuffer(fd, 4096, [&](ErrorCode e, int32_t id, const MmapBufferInfo&) {
    EXPECT_EQ(e, ErrorCode::SUCCESS);
    shmId = id;
  });
  // Code 8 replies with the 64-bit physical address and then a status word.
  EXPECT_EQ(transact(8, fdPairRequest(fd, shmId)), 0);
  Parcel pa = block_->reply();
  // The test expects the simulated driver to place region id n at 0x80000000 + n * 0x100000.
  EXPECT_EQ(pa.readUint64(), 0x80000000u + static_cast<uint64_t>(shmId) * 0x100000u);
  EXPECT_EQ(pa.readInt32(), 0);
  // Code 9 flushes the region's cache, and its reply is a single status word.
  EXPECT_EQ(transact(9, fdPairRequest(fd, shmId)), 0);
  EXPECT_EQ(block_->reply().readInt32(), 0);
  // Driver refusals come back as the method's result alone.
  EXPECT_EQ(transact(8, fdPairRequest(fd, 999)), static_cast<int32_t>(TEEC_ERROR_GENERIC));
  EXPECT_EQ(transact(9, fdPairRequest(fd, 999)), -1);

  Parcel closeContext;
  closeContext.writeInt32(fd);
  EXPECT_EQ(transact(7, closeContext), 0);
  // Once code 7 has run, the driver reports no open file.
  EXPECT_EQ(driver_->openFiles(), 0u);
}

TEST_F(CapiDriverTest, HostNameIsTtaOnlyForTta) {
  startDriver();
  // Only an exact "tta" sets "tta"; a longer name, an empty one and "bta_loader" all set
  // "bta_loader".
  for (const char* name : {"tta", "ttax", "", "bta_loader"}) {
    auto [fd, status] = initialize(name);
    ASSERT_EQ(status, TEEC_SUCCESS) << name;
    EXPECT_EQ(driver_->hostName(fd), strcmp(name, "tta") == 0 ? "tta" : "bta_loader") << name;
  }
}

TEST_F(CapiDriverTest, DeviceNodeSearch) {
  struct Case {
    const char* what;
    size_t nodes;
    bool refuseFirst;
    bool firstNotGp;
    unsigned long failRequest;
    uint32_t status;
    const char* log;  // a proxy line expected, or null
  };
  // Each case starts a fresh driver with `nodes` nodes and breaks the first node in one way; a
  // second node, when there is one, still gives a context.
  const Case cases[] = {
      {"no node", 0, false, false, 0, TEEC_ERROR_ITEM_NOT_FOUND,
       "[ERROR]: tee device  open failed errno: 2"},
      {"refusing node", 2, true, false, 0, TEEC_SUCCESS, "[ERROR]: tee device  open failed errno: 13"},
      {"node without GP", 2, false, true, 0, TEEC_SUCCESS, nullptr},
      {"only node without GP", 1, false, true, 0, TEEC_ERROR_ITEM_NOT_FOUND, nullptr},
      {"version fails", 1, false, false, TEE_IOC_VERSION, TEEC_ERROR_ITEM_NOT_FOUND,
       "[ERROR]: TEE_IOC_VERSION failed"},
      {"host name fails", 2, false, false, TEE_IOC_SET_HOSTNAME, TEEC_SUCCESS,
       "[ERROR]: TEE_IOC_SET_HOSTNAME failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old driver goes first so that the new node count starts clean.
    driver_.reset();
    capi_test::clearTeeLog();
    kv::sim::TeeOptions options;
    options.nodes = c.nodes;
    startDriver(options);
    if (c.refuseFirst) driver_->setNodeRefuses(0, true);
    if (c.firstNotGp) driver_->setNodeGpCapable(0, false);
    // The expected statuses need failNext to hit only the next request of that code, so the second
    // node of a two-node case passes.
    if (c.failRequest != 0) driver_->failNext(c.failRequest, EIO);
    auto [fd, status] = initialize("tta");
    EXPECT_EQ(status, c.status);
    if (c.status == TEEC_SUCCESS) {
      EXPECT_GT(fd, 0);
      EXPECT_EQ(driver_->openFiles(), 1u);  // the nodes passed over are closed
    } else {
      // On failure the reply's context is 0 and nothing was left open.
      EXPECT_EQ(fd, 0);
      EXPECT_EQ(driver_->openFiles(), 0u);
    }
    if (c.log != nullptr) {
      // The log line shows which step turned the first node down.
      EXPECT_TRUE(teeLogHas(kProxyTag, c.log));
    }
  }
}

TEST_F(CapiDriverTest, OutOfMemoryOnOpenSessionKeepsTheBlock) {
  startDriver();
  auto [fd, status] = initialize("tta");
  ASSERT_EQ(status, TEEC_SUCCESS);
  // The injected ENOMEM must surface as TEEC_ERROR_OUT_OF_MEMORY, as the method's result.
  driver_->failNext(TEE_IOC_OPEN_SESSION, ENOMEM);
  ArgBlock<tee_ioctl_open_session_arg> open;
  memcpy(open.header.uuid, kv::sim::kTeeAdderUuid, 16);
  Parcel request = fdBlockRequest(fd, open.bytes());
  EXPECT_EQ(transact(2, request), static_cast<int32_t>(TEEC_ERROR_OUT_OF_MEMORY));
  Parcel kept = block_->reply();
  // Same size and same bytes as the request: the failed call wrote no reply over it.
  ASSERT_EQ(kept.dataSize(), request.dataSize());
  EXPECT_EQ(memcmp(kept.data(), request.data(), request.dataSize()), 0);
  EXPECT_TRUE(teeLogHas(kProxyTag, "[ERROR]: TEE_IOC_OPEN_SESSION failed errno: 12"));
  // EIO on invoke maps to GENERIC, and the invoke line carries no errno.
  driver_->failNext(TEE_IOC_INVOKE, EIO);
  ArgBlock<tee_ioctl_invoke_arg> invoke;
  EXPECT_EQ(transact(5, fdBlockRequest(fd, invoke.bytes())), static_cast<int32_t>(TEEC_ERROR_GENERIC));
  EXPECT_TRUE(teeLogHas(kProxyTag, "[ERROR]: TEE_IOC_INVOKE failed"));
}

TEST_F(CapiDriverTest, SharedMemoryHandlesAreMappable) {
  startDriver();
  auto [fd, status] = initialize("tta");
  ASSERT_EQ(status, TEEC_SUCCESS);
  device_->createMmapBuffer(fd, 8192, [&](ErrorCode e, int32_t id, const MmapBufferInfo& info) {
    ASSERT_EQ(e, ErrorCode::SUCCESS);
    EXPECT_GE(id, 0);
    EXPECT_EQ(info.size, 8192u);
    EXPECT_EQ(std::string(info.name.c_str()), "capi_buffer");
    ASSERT_NE(info.handle.getNativeHandle(), nullptr);
    ASSERT_EQ(info.handle->numFds, 1);
    // The handle's single descriptor maps the full 8192 bytes as shared memory.
    void* p = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, info.handle->data[0], 0);
    ASSERT_NE(p, MAP_FAILED);
    munmap(p, 8192);
  });
  // A memfd sized 12288; the registered size reported back must match it.
  int shared = memfd_create("ashmem", MFD_CLOEXEC);
  ASSERT_EQ(ftruncate(shared, 12288), 0);
  device_->registerSharedFileDescriptor(fd, shared, [&](ErrorCode e, const MmapBufferInfo& info) {
    EXPECT_EQ(e, ErrorCode::SUCCESS);
    EXPECT_EQ(info.size, 12288u);
    EXPECT_EQ(std::string(info.name.c_str()), "capi_buffer");
    ASSERT_NE(info.handle.getNativeHandle(), nullptr);
    EXPECT_EQ(info.handle->numFds, 1);
  });
  close(shared);
  // One region from the alloc and one from the registration, still counted after the test closed
  // its own descriptor.
  EXPECT_EQ(driver_->sharedMemories(), 2u);
  // A failing alloc still calls back exactly once, with an empty info and id 0.
  driver_->failNext(TEE_IOC_SHM_ALLOC, ENOMEM);
  int calls = 0;
  device_->createMmapBuffer(fd, 4096, [&](ErrorCode e, int32_t id, const MmapBufferInfo& info) {
    ++calls;
    EXPECT_EQ(e, ErrorCode::FAILURE);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(info.handle.getNativeHandle(), nullptr);
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(std::string(info.name.c_str()), "");
  });
  EXPECT_EQ(calls, 1);
  // The line carries the -1 result and errno 12 from the injected ENOMEM.
  EXPECT_TRUE(teeLogHas(kProxyTag, "[ERROR]: qorx_shm_alloc failed, shm_fd is -1 errno is 12"));
}

// Requests on a context racing with its close: each is served whole on the
// open context or refused once it is gone; none reaches a closed descriptor.
TEST_F(CapiDriverTest, RequestsRacingTheCloseOfTheirContext) {
  startDriver();
  auto [fd, status] = initialize("tta");
  ASSERT_EQ(status, TEEC_SUCCESS);
  uint32_t session = 0;
  ASSERT_EQ(openAdder(fd, &session), 0u);
  ArgBlock<tee_ioctl_invoke_arg> invoke;
  invoke.header.session = session;
  invoke.header.num_params = 2;
  invoke.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, 1, 2, 0};
  invoke.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};
  // Both client threads send the same request, each in its own block because the reply overwrites
  // the request.
  const Parcel request = fdBlockRequest(fd, invoke.bytes());
  std::atomic<int> served{0};
  std::atomic<int> refused{0};
  std::atomic<int> wrong{0};
  auto client = [&] {
    Block block(4096);
    // 300 invokes per thread, 600 in all; each one is served (1 + 2 gives 3 in the output) or
    // refused with BAD_PARAMETERS.
    for (int i = 0; i < 300; ++i) {
      block.put(request);
      int32_t result = device_->capi_transact(5, block.memory);
      if (result == 0) {
        ArgBlock<tee_ioctl_invoke_arg> back;
        std::vector<uint8_t> bytes(invoke.bytes().size());
        block.reply().read(bytes.data(), bytes.size());
        back.read(bytes);
        (back.params[1].a == 3 ? served : wrong)++;
      } else {
        (result == static_cast<int32_t>(TEEC_ERROR_BAD_PARAMETERS) ? refused : wrong)++;
      }
    }
  };
  std::thread first(client);
  std::thread second(client);
  while (served.load() < 20 && refused.load() == 0) std::this_thread::yield();
  Block closing(64);
  Parcel closeRequest;
  closeRequest.writeInt32(fd);
  closing.put(closeRequest);
  // The close is sent while both threads keep sending, and it must still answer 0.
  EXPECT_EQ(device_->capi_transact(7, closing.memory), 0);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(served.load(), 20);
  // Each of the 600 requests is counted once, as served or as refused.
  EXPECT_EQ(served.load() + refused.load(), 600);
  // Once the close has happened, no descriptor stays open in the driver.
  EXPECT_EQ(driver_->openFiles(), 0u);
}

}  // namespace
