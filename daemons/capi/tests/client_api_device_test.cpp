// ClientApiDevice against a proxy double: the block layout of capi_transact,
// every request code's parcel, the context registry that guards descriptor
// numbers, refused bad input and the two shared-memory methods.
#include <android/hidl/allocator/1.0/IAllocator.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <hidlmemory/mapping.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientApiDevice.h"
#include "capi_client/RequestBlock.h"
#include "TeeLogRecorder.h"
#include "sim/handset.h"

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

// The device's log tag, the value of kCapiDeviceTag.
constexpr const char* kDeviceTag = "vendor.quorvantis.hardware.capi@2.0-impl";
// The result expected for a request that names a descriptor which is not a registered context.
constexpr int32_t kBadParameters = static_cast<int32_t>(TEEC_ERROR_BAD_PARAMETERS);

// Stands in for TEE descriptors: a real, closable number that the device can register and later
// close.
int newMemfd() { return memfd_create("ashmem", MFD_CLOEXEC); }
// F_GETFD fails on a closed number, so this tells whether the device closed it.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Records what reaches the driver side; contexts are memfds of the test.
class FakeProxy : public android::QorxClientApiDaemonProxy {
 public:
  // A non-success status is returned as is, and no context is created.
  uint32_t initStatus = TEEC_SUCCESS;
  // The status of open, invoke, get_pa and flush.
  uint32_t blockStatus = TEEC_SUCCESS;
  // Any non-zero value is returned as is by both alloc and register.
  int shmResult = 0;  // 0: a new memfd
  // The size that register writes back into data, as the driver would.
  uint64_t registeredSize = 4096;
  // The names of proxy calls in order; tests use it to show that nothing else reached the driver
  // side.
  std::vector<std::string> calls;
  std::string lastName;
  std::vector<uint8_t> lastBlock;
  unsigned long lastLength = 0;
  uint32_t lastSession = 0;
  tee_ioctl_cancel_arg lastCancel{};
  // The shareFd passed to register, -1 until the first call.
  int64_t lastShareFd = -1;

  uint32_t qorx_initialize_context(const char* name, TEEC_Context* ctx) override {
    calls.push_back("init");
    // The device hands over the name field as a C string, which the tests read back from here.
    lastName = name;
    if (initStatus != TEEC_SUCCESS) return initStatus;
    // A fresh memfd, so the device registers, and later closes, a real descriptor.
    ctx->fd = newMemfd();
    return TEEC_SUCCESS;
  }
  uint32_t qorx_open_session(int, unsigned long address, unsigned int length) override {
    calls.push_back("open");
    return touchBlock(address, length);
  }
  uint32_t qorx_invoke_command(int, unsigned long address, unsigned int length) override {
    calls.push_back("invoke");
    return touchBlock(address, length);
  }
  void qorx_close_session(TEEC_Session* session) override {
    calls.push_back("close_session");
    lastSession = session->session_id;
  }
  int qorx_shm_alloc(int, unsigned long, int* id) override {
    calls.push_back("alloc");
    // A non-zero shmResult is returned before any id is written.
    if (shmResult != 0) return shmResult;
    *id = 42;
    return newMemfd();
  }
  int qorx_shm_register_fd(int, tee_ioctl_shm_register_fd_data* data) override {
    calls.push_back("register");
    lastShareFd = data->fd;
    if (shmResult != 0) return shmResult;
    data->size = registeredSize;
    return newMemfd();
  }
  void qorx_request_cancel(int, tee_ioctl_cancel_arg* arg) override {
    calls.push_back("cancel");
    lastCancel = *arg;
  }
  uint32_t qorx_shm_get_pa(int, int id, unsigned long* pa) override {
    calls.push_back("pa");
    *pa = 0x80000000ul + static_cast<unsigned long>(id);
    // pa is written even when the status is a failure.
    return blockStatus;
  }
  int qorx_shm_flush_cache(int, int) override {
    calls.push_back("flush");
    // blockStatus also serves as flush's int result.
    return static_cast<int>(blockStatus);
  }

 private:
  // The driver reads the block and writes into it: byte 0 is incremented.
  uint32_t touchBlock(unsigned long address, unsigned int length) {
    // address is the integer form of a pointer into the block that the device mapped.
    auto* bytes = reinterpret_cast<uint8_t*>(address);
    lastBlock.assign(bytes, bytes + length);
    lastLength = length;
    // Incrementing byte 0 lets a test see the driver's write in the reply; a failure leaves the
    // block as it was sent.
    if (length > 0 && blockStatus == TEEC_SUCCESS) bytes[0] += 1;
    return blockStatus;
  }
};

using Block = capi_client::RequestBlock;
using capi_client::fdBlockRequest;
using capi_client::fdPairRequest;

Parcel nameParcel(const char* name) {
  // Code 0's request: a kContextNameSize field, zero-padded and terminated.
  char field[vendor::quorvantis::hardware::capi::V2_0::implementation::kContextNameSize]{};
  strncpy(field, name, sizeof(field) - 1);
  Parcel parcel;
  parcel.write(field, sizeof(field));
  return parcel;
}

class ClientApiDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
    proxy_ = new FakeProxy();
    device_ = new ClientApiDevice(proxy_);
    capi_test::clearTeeLog();
  }
  void TearDown() override {
    device_ = nullptr;
    proxy_ = nullptr;
  }
  int32_t transact(uint32_t code, const Parcel& request, uint64_t blockSize = 4096) {
    // Each call maps a fresh block of blockSize bytes, so a test can make the block too small for
    // the reply.
    block_ = std::make_unique<Block>(blockSize);
    block_->put(request);
    return device_->capi_transact(code, block_->memory);
  }
  // Opens a context through code 0 and returns its descriptor.
  int32_t openContext(const char* name = "tta") {
    EXPECT_EQ(transact(0, nameParcel(name)), 0);
    Parcel reply = block_->reply();
    int32_t fd = 0;
    EXPECT_EQ(reply.read(&fd, 4), android::OK);
    EXPECT_EQ(reply.readUint32(), TEEC_SUCCESS);
    // The call log is cleared so that later checks see only the test's own calls.
    proxy_->calls.clear();
    return fd;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  sp<FakeProxy> proxy_;
  sp<ClientApiDevice> device_;
  std::unique_ptr<Block> block_;
};

TEST_F(ClientApiDeviceTest, UnknownCodesAnswerMinusOneAndLeaveTheBlock) {
  // Codes that are not served answer -1 and log a default-transact line, leaving the 8-byte
  // request in the block without calling the proxy.
  for (uint32_t code : {1u, 4u, 10u, 0xFFFFFFFFu}) {
    capi_test::clearTeeLog();
    EXPECT_EQ(transact(code, fdPairRequest(3, 4)), -1) << code;
    EXPECT_EQ(block_->reply().dataSize(), 8u);
    EXPECT_TRUE(teeLogHas(kDeviceTag, "[ERROR]: ClientApiDevice default transact")) << code;
  }
  EXPECT_TRUE(proxy_->calls.empty());
}

TEST_F(ClientApiDeviceTest, InitializeContextRepliesContextAndStatus) {
  EXPECT_EQ(transact(0, nameParcel("tta")), 0);
  EXPECT_EQ(proxy_->lastName, "tta");
  Parcel reply = block_->reply();
  ASSERT_EQ(reply.dataSize(), 8u);
  int32_t fd = 0;
  ASSERT_EQ(reply.read(&fd, 4), android::OK);
  EXPECT_GT(fd, 0);
  EXPECT_EQ(reply.readUint32(), TEEC_SUCCESS);
}

TEST_F(ClientApiDeviceTest, InitializeContextFailureRepliesZeroContext) {
  proxy_->initStatus = TEEC_ERROR_ITEM_NOT_FOUND;
  // A failed initialize still answers 0; the status travels in the reply, next to context 0.
  EXPECT_EQ(transact(0, nameParcel("bta")), 0);
  Parcel reply = block_->reply();
  ASSERT_EQ(reply.dataSize(), 8u);
  EXPECT_EQ(reply.readInt32(), 0);
  EXPECT_EQ(reply.readUint32(), TEEC_ERROR_ITEM_NOT_FOUND);
}

TEST_F(ClientApiDeviceTest, NameWithoutTerminatorEndsInsideItsField) {
  // A field with no terminator is cut to kContextNameSize - 1 bytes and never read past its end.
  std::vector<char> field(vendor::quorvantis::hardware::capi::V2_0::implementation::kContextNameSize, 'x');
  Parcel request;
  request.write(field.data(), field.size());
  EXPECT_EQ(transact(0, request), 0);
  EXPECT_EQ(proxy_->lastName, std::string(vendor::quorvantis::hardware::capi::V2_0::implementation::kContextNameSize - 1, 'x'));
}

struct BlockCase {
  uint32_t code;
  const char* call;
};

TEST_F(ClientApiDeviceTest, ArgumentBlockGoesToTheDriverAndBack) {
  // Codes 2 and 5 share one layout: descriptor, length word, then the block bytes.
  for (BlockCase c : {BlockCase{2, "open"}, BlockCase{5, "invoke"}}) {
    int32_t fd = openContext();
    std::vector<uint8_t> argument = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(transact(c.code, fdBlockRequest(fd, argument)), 0) << c.code;
    EXPECT_EQ(proxy_->calls, std::vector<std::string>{c.call});
    EXPECT_EQ(proxy_->lastBlock, argument);
    Parcel reply = block_->reply();
    EXPECT_EQ(reply.dataSize(), 12u);  // six bytes padded to eight, the status
    std::vector<uint8_t> back(argument.size());
    ASSERT_EQ(reply.read(back.data(), back.size()), android::OK);
    // Byte 1 raised to 2 by the fake driver shows that the reply is the block after the driver
    // wrote to it.
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(reply.readInt32(), 0);
  }
}

TEST_F(ClientApiDeviceTest, FailedOpenSessionReturnsStatusAndKeepsTheRequest) {
  int32_t fd = openContext();
  proxy_->blockStatus = TEEC_ERROR_OUT_OF_MEMORY;
  Parcel request = fdBlockRequest(fd, {9, 9, 9, 9});
  // The driver's status is the method's result, and the block still holds the request byte for
  // byte.
  EXPECT_EQ(transact(2, request), static_cast<int32_t>(TEEC_ERROR_OUT_OF_MEMORY));
  Parcel kept = block_->reply();
  ASSERT_EQ(kept.dataSize(), request.dataSize());
  EXPECT_EQ(memcmp(kept.data(), request.data(), request.dataSize()), 0);
}

TEST_F(ClientApiDeviceTest, CloseSessionAndCancelReachTheDriver) {
  int32_t fd = openContext();
  // Code 3 takes the descriptor and the session id.
  EXPECT_EQ(transact(3, fdPairRequest(fd, 0x1234)), 0);
  EXPECT_EQ(proxy_->lastSession, 0x1234u);
  Parcel cancel;
  cancel.writeInt32(fd);
  tee_ioctl_cancel_arg arg{7, 0x1234};
  cancel.write(&arg, sizeof(arg));
  // Code 6 takes the descriptor followed by a raw tee_ioctl_cancel_arg.
  EXPECT_EQ(transact(6, cancel), 0);
  EXPECT_EQ(proxy_->lastCancel.cancel_id, 7u);
  EXPECT_EQ(proxy_->lastCancel.session, 0x1234u);
  EXPECT_EQ(proxy_->calls, (std::vector<std::string>{"close_session", "cancel"}));
}

TEST_F(ClientApiDeviceTest, PhysicalAddressAndFlushReplies) {
  int32_t fd = openContext();
  EXPECT_EQ(transact(8, fdPairRequest(fd, 5)), 0);
  Parcel pa = block_->reply();
  // Code 8's reply is 8 bytes of address plus the status word, 12 bytes in all.
  EXPECT_EQ(pa.dataSize(), 12u);
  // The fake proxy puts region 5 at 0x80000000 + 5.
  EXPECT_EQ(pa.readUint64(), 0x80000005u);
  EXPECT_EQ(pa.readInt32(), 0);
  EXPECT_EQ(transact(9, fdPairRequest(fd, 5)), 0);
  Parcel flush = block_->reply();
  // Code 9's reply is only the status word.
  EXPECT_EQ(flush.dataSize(), 4u);
  EXPECT_EQ(flush.readInt32(), 0);
  proxy_->blockStatus = TEEC_ERROR_GENERIC;
  EXPECT_EQ(transact(8, fdPairRequest(fd, 5)), static_cast<int32_t>(TEEC_ERROR_GENERIC));
  EXPECT_EQ(block_->reply().dataSize(), 8u);  // the request stays
}

TEST_F(ClientApiDeviceTest, CloseContextClosesAndForgetsIt) {
  int32_t fd = openContext();
  ASSERT_TRUE(isOpen(fd));
  // Code 7 closes the descriptor and removes it from the registry.
  EXPECT_EQ(transact(7, fdPairRequest(fd, 0)), 0);
  EXPECT_FALSE(isOpen(fd));
  // The number is no context any more, whatever it names next.
  EXPECT_EQ(transact(5, fdBlockRequest(fd, {1, 2, 3, 4})), kBadParameters);
  EXPECT_TRUE(proxy_->calls.empty());
}

TEST_F(ClientApiDeviceTest, CloseContextOfFdZeroLogsAndClosesNothing) {
  Parcel request;
  request.writeInt32(0);
  // Descriptor 0 is refused with a log line, yet the method still answers 0.
  EXPECT_EQ(transact(7, request), 0);
  EXPECT_TRUE(isOpen(0));
  EXPECT_TRUE(teeLogHas(kDeviceTag, "[ERROR]: ClientApiDevice wrong fd received."));
}

// Descriptors of the daemon that are no context it opened: nothing reaches
// the driver and nothing is closed.
TEST_F(ClientApiDeviceTest, RequestsNamingAnotherDescriptorAreRefused) {
  // A real descriptor of this process that the device never registered.
  int other = newMemfd();
  ASSERT_GE(other, 0);
  struct Case {
    uint32_t code;
    Parcel request;
    int32_t result;
  };
  std::vector<Case> cases;
  // A foreign memfd, stdout (1) and a negative number.
  for (int32_t fd : {other, 1, -3}) {
    cases.push_back({2, fdBlockRequest(fd, {1, 2, 3, 4}), kBadParameters});
    // Refused requests of codes 3, 6 and 7 answer 0; those of 2, 5, 8 and 9 answer BAD_PARAMETERS.
    cases.push_back({3, fdPairRequest(fd, 1), 0});
    cases.push_back({5, fdBlockRequest(fd, {1, 2, 3, 4}), kBadParameters});
    Parcel cancel;
    cancel.writeInt32(fd);
    tee_ioctl_cancel_arg arg{1, 1};
    cancel.write(&arg, sizeof(arg));
    cases.push_back({6, cancel, 0});
    cases.push_back({7, fdPairRequest(fd, 0), 0});
    cases.push_back({8, fdPairRequest(fd, 1), kBadParameters});
    cases.push_back({9, fdPairRequest(fd, 1), kBadParameters});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(transact(c.code, c.request), c.result) << c.code;
    // A refused request leaves the block untouched.
    EXPECT_EQ(block_->reply().dataSize(), c.request.dataSize()) << c.code;
  }
  EXPECT_TRUE(proxy_->calls.empty());
  // Code 7 closed neither foreign descriptor.
  EXPECT_TRUE(isOpen(other));
  EXPECT_TRUE(isOpen(1));
  close(other);
}

TEST_F(ClientApiDeviceTest, ParcelsShorterThanTheirFieldsAreRefused) {
  int32_t fd = openContext();
  struct Case {
    uint32_t code;
    size_t keep;  // bytes of the full request left in the parcel
    int32_t result;
  };
  auto full = [&](uint32_t code) {
    switch (code) {
      case 0: return nameParcel("tta");
      case 2:
      case 5: return fdBlockRequest(fd, {1, 2, 3, 4, 5, 6, 7, 8});
      case 6: {
        Parcel p;
        p.writeInt32(fd);
        tee_ioctl_cancel_arg arg{1, 1};
        p.write(&arg, sizeof(arg));
        return p;
      }
      case 7: {
        Parcel p;
        p.writeInt32(fd);
        return p;
      }
      default: return fdPairRequest(fd, 1);
    }
  };
  // keep counts bytes of the whole request. For example, code 2 cut to 15 keeps the descriptor,
  // the length word 8 and seven block bytes, one short. Short requests of codes 0, 3, 6 and 7
  // answer -1; those of 2, 5, 8 and 9 answer BAD_PARAMETERS.
  const Case cases[] = {
      {0, 0, -1}, {0, 128, -1}, {2, 0, kBadParameters}, {2, 4, kBadParameters},
      {2, 12, kBadParameters}, {2, 15, kBadParameters}, {3, 4, -1}, {5, 8, kBadParameters},
      {6, 4, -1}, {6, 11, -1}, {7, 0, -1}, {8, 4, kBadParameters}, {9, 0, kBadParameters},
  };
  for (const Case& c : cases) {
    Parcel whole = full(c.code);
    Parcel cut;
    cut.setData(whole.data(), c.keep);
    EXPECT_EQ(transact(c.code, cut), c.result) << c.code << " " << c.keep;
  }
  EXPECT_TRUE(proxy_->calls.empty());
  // The context survives, because a short code 7 closes nothing.
  EXPECT_TRUE(isOpen(fd));
}

TEST_F(ClientApiDeviceTest, ArgumentBlockLengthBeyondTheParcelIsRefused) {
  int32_t fd = openContext();
  // 9 is one more than the 8 bytes present; the large values would wrap if they were added to an
  // offset.
  for (uint32_t n : {9u, 0x7FFFFFFFu, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
    Parcel request;
    request.writeInt32(fd);
    request.writeUint32(n);
    request.write("12345678", 8);
    EXPECT_EQ(transact(5, request), kBadParameters) << n;
  }
  EXPECT_TRUE(proxy_->calls.empty());
}

TEST_F(ClientApiDeviceTest, LengthWordIsCheckedAgainstTheBlock) {
  int32_t fd = openContext();
  Parcel request = fdPairRequest(fd, 1);  // code 9: 8 bytes in, 4 bytes out
  // Exactly L + 4 bytes: served.
  block_ = std::make_unique<Block>(12);
  // The length word plus the 8-byte request, 4 + 8, fills the 12-byte block exactly.
  block_->put(request);
  EXPECT_EQ(device_->capi_transact(9, block_->memory), 0);
  EXPECT_EQ(proxy_->calls.size(), 1u);
  // One byte less, and length words that wrap a 32-bit sum: refused silently.
  capi_test::clearTeeLog();
  // 9 needs 13 bytes in a 12-byte block, while 0xFFFFFFFC + 4 and 0xFFFFFFFF + 4 wrap to 0 and 3
  // in 32 bits.
  for (uint32_t length : {9u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
    block_ = std::make_unique<Block>(12);
    // putRaw writes the given length word in place of the request's real size.
    block_->putRaw(length, request);
    EXPECT_EQ(device_->capi_transact(9, block_->memory), -1) << length;
  }
  EXPECT_EQ(proxy_->calls.size(), 1u);
  // These refusals log nothing.
  EXPECT_TRUE(capi_test::teeLogLines().empty());
}

TEST_F(ClientApiDeviceTest, BlockTooSmallForTheLengthWordIsRefused) {
  // 3 bytes cannot hold the 4-byte length word.
  block_ = std::make_unique<Block>(3);
  ASSERT_NE(block_->mapping, nullptr);
  EXPECT_EQ(device_->capi_transact(9, block_->memory), -1);
}

TEST_F(ClientApiDeviceTest, ReplyThatDoesNotFitIsRefused) {
  int32_t fd = openContext();
  // Code 8: 8 bytes in, 12 bytes out.
  EXPECT_EQ(transact(8, fdPairRequest(fd, 1), 12), -1);
  EXPECT_TRUE(teeLogHas(kDeviceTag, "[ERROR]: Shared memory is not enough．"));
  // The request stays in the block after the refusal.
  EXPECT_EQ(block_->reply().dataSize(), 8u);
}

TEST_F(ClientApiDeviceTest, UnmappableMemoryIsRefused) {
  // An empty hidl_memory cannot be mapped, so even code 0 answers -1.
  EXPECT_EQ(device_->capi_transact(0, hidl_memory()), -1);
  EXPECT_TRUE(teeLogHas(kDeviceTag, "[ERROR]: Could not map data hidl_memory．"));
}

// What one callback delivered, copied out so the test can check it after the call returns.
struct Delivered {
  int calls = 0;
  ErrorCode error = ErrorCode::SUCCESS;
  int32_t id = -1;
  uint64_t size = 0;
  std::string name;
  int numFds = -1;
  bool fdOpen = false;
};

void record(Delivered* d, ErrorCode error, int32_t id, const MmapBufferInfo& info) {
  ++d->calls;
  d->error = error;
  d->id = id;
  d->size = info.size;
  d->name = info.name.c_str();
  const native_handle_t* h = info.handle.getNativeHandle();
  d->numFds = h == nullptr ? -1 : h->numFds;
  // Checked inside the callback, because the device releases its own descriptor once the callback
  // returns.
  d->fdOpen = h != nullptr && h->numFds == 1 && isOpen(h->data[0]);
}

TEST_F(ClientApiDeviceTest, CreateMmapBufferHandsOutANamedHandle) {
  int32_t fd = openContext();
  Delivered d;
  device_->createMmapBuffer(fd, 8192, [&](ErrorCode e, int32_t id, const MmapBufferInfo& info) {
    record(&d, e, id, info);
  });
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(d.error, ErrorCode::SUCCESS);
  // 42 is the id that the fake proxy's alloc writes.
  EXPECT_EQ(d.id, 42);
  EXPECT_EQ(d.size, 8192u);
  EXPECT_EQ(d.name, "capi_buffer");
  EXPECT_EQ(d.numFds, 1);
  EXPECT_TRUE(d.fdOpen);
}

TEST_F(ClientApiDeviceTest, CreateMmapBufferFailuresDeliverAnEmptyInfo) {
  int32_t fd = openContext();
  proxy_->shmResult = -1;
  // The registered context reaches alloc and fails with -1; 1 and -1 are not contexts, so alloc is
  // never called for them.
  for (int32_t context : {fd, 1, -1}) {
    Delivered d;
    device_->createMmapBuffer(context, 4096,
                              [&](ErrorCode e, int32_t id, const MmapBufferInfo& info) {
                                record(&d, e, id, info);
                              });
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.error, ErrorCode::FAILURE);
    // On every failure the id is reset to 0, whatever the proxy wrote.
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.size, 0u);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.numFds, -1);
  }
  // alloc was reached once, for the registered context only.
  EXPECT_EQ(proxy_->calls, std::vector<std::string>{"alloc"});
}

TEST_F(ClientApiDeviceTest, RegisterSharedFileDescriptorTakesOnlySharedMemory) {
  int32_t fd = openContext();
  int shared = newMemfd();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  struct Case {
    int32_t context;
    int32_t shareFd;
    bool accepted;
  };
  // Only a memfd that is not itself a context, offered on a registered context, is accepted. A
  // context as shareFd, a pipe, /dev/null, -1, 100000, an unregistered context and a negative
  // context are all refused.
  const Case cases[] = {
      {fd, shared, true},    {fd, fd, false},  {fd, pipeFds[0], false}, {fd, devNull, false},
      {fd, -1, false},       {fd, 100000, false}, {shared, shared, false}, {-2, shared, false},
  };
  for (const Case& c : cases) {
    Delivered d;
    device_->registerSharedFileDescriptor(c.context, c.shareFd,
                                          [&](ErrorCode e, const MmapBufferInfo& info) {
                                            record(&d, e, 0, info);
                                          });
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.error, c.accepted ? ErrorCode::SUCCESS : ErrorCode::FAILURE) << c.shareFd;
    // 4096 is the fake proxy's registeredSize, reported back as info.size.
    EXPECT_EQ(d.size, c.accepted ? 4096u : 0u);
    EXPECT_EQ(d.name, c.accepted ? "capi_buffer" : "");
    EXPECT_EQ(d.numFds, c.accepted ? 1 : -1);
  }
  // Only the accepted case reached the driver side, with the shared descriptor passed as given.
  EXPECT_EQ(proxy_->calls, std::vector<std::string>{"register"});
  EXPECT_EQ(proxy_->lastShareFd, shared);
  close(shared);
  close(pipeFds[0]);
  close(pipeFds[1]);
  close(devNull);
}

}  // namespace
