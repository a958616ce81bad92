// The simulated TEE driver as the client-API daemon meets it: the nine request
// numbers checked whole, shared memory that is really shared, the toy
// applications end to end, argument blocks read only within their length,
// injected failures, refusing and missing nodes, teardown, concurrent callers.
#include "sim/tee_driver.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kv/devsim.h"
#include "sim/handset.h"

namespace {

using kv::sim::Handset;
using kv::sim::kTeeAdderUuid;
using kv::sim::kTeeEchoUuid;
using kv::sim::TeeDriver;
using kv::sim::TeeOptions;

// Every buf_len below is built from this: a header's size plus count times one parameter's size.
constexpr size_t kParamSize = sizeof(tee_ioctl_param);

// An argument block as a client builds it: header, then the parameters.
template <typename Header>
struct Block {
  // The header comes first and the four parameters follow it; a test sends only the part that
  // length() covers.
  Header header{};
  tee_ioctl_param params[4]{};

  // Bytes of the header plus the first count parameters, e.g. length(2) on an InvokeBlock is 24 +
  // 2 * kParamSize; parameters past count are never part of the buffer.
  size_t length(uint32_t count) const { return sizeof(Header) + count * kParamSize; }
};
using OpenBlock = Block<tee_ioctl_open_session_arg>;
using InvokeBlock = Block<tee_ioctl_invoke_arg>;
// With no gap after the 56-byte open header or the 24-byte invoke header, the bytes counted by
// length() are exactly the header and the first count parameters.
static_assert(sizeof(OpenBlock) == 56 + 4 * kParamSize, "no padding between header and params");
static_assert(sizeof(InvokeBlock) == 24 + 4 * kParamSize, "no padding between header and params");

// Packs the block's address as a 64-bit integer with its length, the argument OPEN_SESSION and
// INVOKE take.
tee_ioctl_buf_data bufOf(const void* block, size_t length) {
  return {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)), length};
}

class TeeDriverTest : public ::testing::Test {
 protected:
  // Every test starts with a bare handset and a driver built with default options.
  void SetUp() override {
    std::string error;
    handset_ = Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    startDriver({});
  }
  // Descriptors still listed are closed while the driver that served them still exists, then the
  // driver goes.
  void TearDown() override {
    for (int fd : fds_) kv_dev_close(fd);
    driver_.reset();
  }
  // The old driver is dropped first: OnlyOneDriverAtATime shows that creating a second one while
  // the first lives fails.
  void startDriver(const TeeOptions& options) {
    driver_.reset();
    std::string error;
    driver_ = TeeDriver::create(options, &error);
    ASSERT_TRUE(driver_) << error;
  }
  // Only descriptors that opened are remembered, so TearDown never closes -1.
  int openNode(size_t node = 0) {
    char path[32];
    snprintf(path, sizeof path, TEE_DEVICE_PATH_FORMAT, node);
    int fd = kv_dev_open(path, O_RDWR);
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  // The descriptor leaves fds_ before it is closed, so TearDown does not close it a second time.
  void closeNode(int fd) {
    for (auto it = fds_.begin(); it != fds_.end(); ++it) {
      if (*it == fd) {
        fds_.erase(it);
        break;
      }
    }
    kv_dev_close(fd);
  }
  // Opens a session on the application: its ID, or 0 with the status in *ret.
  uint32_t openSession(int fd, const uint8_t* uuid, uint32_t* ret = nullptr) {
    // Zero parameters, so buf_len is the header alone; the ioctl itself succeeds even when the
    // application refuses, and the refusal shows only in header.ret.
    OpenBlock block;
    memcpy(block.header.uuid, uuid, 16);
    auto buf = bufOf(&block, block.length(0));
    EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_OPEN_SESSION, &buf), 0);
    if (ret) *ret = block.header.ret;
    return block.header.ret == TEEC_SUCCESS ? block.header.session : 0;
  }
  // A shared-memory object: its descriptor (owned by the test), id in *id.
  int allocShm(int fd, uint64_t size, int32_t* id) {
    // Size, no flags, id 0; the driver returns a new descriptor and writes the object's id back
    // into data.
    tee_ioctl_shm_alloc_data data{size, 0, 0};
    int shm = kv_dev_ioctl(fd, TEE_IOC_SHM_ALLOC, &data);
    *id = data.id;
    return shm;
  }

  std::unique_ptr<Handset> handset_;
  std::unique_ptr<TeeDriver> driver_;
  std::vector<int> fds_;
};

// Each case keeps a served ordinal but changes its direction or argument size, which must give
// EINVAL; ordinals 6, 9 and 11 serve nothing and give ENOTTY.
TEST_F(TeeDriverTest, RequestNumbersAreCheckedWhole) {
  struct Case {
    const char* name;
    unsigned long request;
    int error;
  } cases[] = {
      {"VERSION write", _IOW(TEE_IOC_MAGIC, 0, tee_ioctl_version_data), EINVAL},
      {"VERSION size", _IOR(TEE_IOC_MAGIC, 0, uint64_t), EINVAL},
      {"SHM_ALLOC read", _IOR(TEE_IOC_MAGIC, 1, tee_ioctl_shm_alloc_data), EINVAL},
      {"OPEN_SESSION size", _IOR(TEE_IOC_MAGIC, 2, uint64_t), EINVAL},
      {"INVOKE readwrite", _IOWR(TEE_IOC_MAGIC, 3, tee_ioctl_buf_data), EINVAL},
      {"CANCEL size", _IOR(TEE_IOC_MAGIC, 4, uint32_t), EINVAL},
      {"CLOSE_SESSION write", _IOW(TEE_IOC_MAGIC, 5, tee_ioctl_close_session_arg), EINVAL},
      {"SET_HOSTNAME write", _IOW(TEE_IOC_MAGIC, 8, tee_ioctl_hostname), EINVAL},
      {"REGISTER_FD read", _IOR(TEE_IOC_MAGIC, 8, tee_ioctl_shm_register_fd_data), EINVAL},
      {"ordinal 8 other size", _IOWR(TEE_IOC_MAGIC, 8, tee_ioctl_shm_op_data), EINVAL},
      {"SHM_OP size", _IOWR(TEE_IOC_MAGIC, 10, uint64_t), EINVAL},
      {"unknown ordinal 6", _IOR(TEE_IOC_MAGIC, 6, uint32_t), ENOTTY},
      {"unknown ordinal 9", _IOWR(TEE_IOC_MAGIC, 9, tee_ioctl_shm_op_data), ENOTTY},
      {"unknown ordinal 11", _IOR(TEE_IOC_MAGIC, 11, uint32_t), ENOTTY},
  };
  int fd = openNode();
  ASSERT_GE(fd, 0);
  // The zeroed buffer lets the final loop show that no rejected request wrote into its argument.
  char junk[64] = {};
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(kv_dev_ioctl(fd, c.request, junk), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  for (char b : junk) EXPECT_EQ(b, 0);  // nothing reached the driver
}

// Ordinal 8 carries two requests that differ only in direction and argument size, so the driver
// must tell them apart by the whole request number.
TEST_F(TeeDriverTest, HostNameAndRegisterFdShareAnOrdinalAndAreBothServed) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  tee_ioctl_hostname name{};
  strcpy(name.name, "bta_loader");
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_SET_HOSTNAME, &name), 0);
  EXPECT_EQ(driver_->hostName(fd), "bta_loader");

  // An 8192-byte memfd; registering it fills in size and a positive id and returns a descriptor of
  // its own.
  int file = memfd_create("client", MFD_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, 8192), 0);
  tee_ioctl_shm_register_fd_data data{file, 0, 0, 0};
  int shm = kv_dev_ioctl(fd, TEE_IOC_SHM_REGISTER_FD, &data);
  ASSERT_GE(shm, 0);
  EXPECT_EQ(data.size, 8192u);
  EXPECT_GT(data.id, 0);
  EXPECT_NE(shm, file);
  EXPECT_EQ(driver_->count(TEE_IOC_SET_HOSTNAME), 1u);
  EXPECT_EQ(driver_->count(TEE_IOC_SHM_REGISTER_FD), 1u);

  // The returned descriptor is the registered memory.
  ASSERT_EQ(pwrite(file, "tee", 3, 100), 3);
  char back[3];
  // Bytes written through the memfd at offset 100 are read back through the registered descriptor.
  EXPECT_EQ(pread(shm, back, 3, 100), 3);
  EXPECT_EQ(memcmp(back, "tee", 3), 0);
  close(shm);
  close(file);
}

// A name filling the whole field with no NUL is refused with EINVAL and leaves the old name, here
// none; 15 characters plus NUL are accepted.
TEST_F(TeeDriverTest, HostNameNeedsItsNul) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(driver_->hostName(fd), "");
  tee_ioctl_hostname name;
  memset(name.name, 'x', sizeof name.name);
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SET_HOSTNAME, &name), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(driver_->hostName(fd), "");
  memset(name.name, 0, sizeof name.name);
  memset(name.name, 'y', 15);
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SET_HOSTNAME, &name), 0);
  EXPECT_EQ(driver_->hostName(fd), std::string(15, 'y'));
  // Per descriptor; other descriptors and non-driver ones have none.
  int other = openNode();
  ASSERT_GE(other, 0);
  EXPECT_EQ(driver_->hostName(other), "");
  // -1, descriptor 0 and a memfd are not driver files, so they report no name either.
  EXPECT_EQ(driver_->hostName(-1), "");
  EXPECT_EQ(driver_->hostName(0), "");
  int memfd = memfd_create("plain", MFD_CLOEXEC);
  EXPECT_EQ(driver_->hostName(memfd), "");
  close(memfd);
}

// A pipe, an empty memfd, -1, a number never opened and one past int range are each refused with
// EINVAL, with size left at 0 and no object kept.
TEST_F(TeeDriverTest, RegisterRefusesWhatIsNotAFile) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int empty = memfd_create("empty", MFD_CLOEXEC);
  const int64_t cases[] = {p[0], empty, -1, 1000000, int64_t{1} << 40};
  for (int64_t candidate : cases) {
    tee_ioctl_shm_register_fd_data data{candidate, 0, 0, 0};
    errno = 0;
    EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SHM_REGISTER_FD, &data), -1) << candidate;
    EXPECT_EQ(errno, EINVAL) << candidate;
    EXPECT_EQ(data.size, 0u);
  }
  EXPECT_EQ(driver_->sharedMemories(), 0u);
  close(p[0]);
  close(p[1]);
  close(empty);
}

// Two nodes, GP-capable by default, then node 1 loses the bit; the second options field is the GP
// default, as the restart with false shows.
TEST_F(TeeDriverTest, VersionReportsTheGpBitPerNode) {
  startDriver({2, true});
  driver_->setNodeGpCapable(1, false);
  for (size_t node : {0, 1}) {
    int fd = openNode(node);
    ASSERT_GE(fd, 0);
    tee_ioctl_version_data v{};
    ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_VERSION, &v), 0);
    EXPECT_EQ(v.impl_id, 0x4B56u);
    EXPECT_EQ(v.gen_caps & TEE_GEN_CAP_GP, node == 0 ? TEE_GEN_CAP_GP : 0u) << node;
  }
  // With the GP default off, even node 0 reports no GP bit.
  startDriver({1, false});
  int fd = openNode();
  tee_ioctl_version_data v{};
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_VERSION, &v), 0);
  EXPECT_EQ(v.gen_caps & TEE_GEN_CAP_GP, 0u);
}

// Two mappings of one descriptor, one writable and one read-only, must see the same page, so bytes
// written at offset 4000 through a appear in b.
TEST_F(TeeDriverTest, AllocatedMemoryIsSharedBetweenMappings) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  int32_t id = 0;
  int shm = allocShm(fd, 4096, &id);
  ASSERT_GE(shm, 0);
  EXPECT_GT(id, 0);
  EXPECT_EQ(driver_->sharedMemories(), 1u);
  void* a = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
  void* b = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, shm, 0);
  ASSERT_NE(a, MAP_FAILED);
  ASSERT_NE(b, MAP_FAILED);
  memcpy(static_cast<char*>(a) + 4000, "shared", 6);
  EXPECT_EQ(memcmp(static_cast<char*>(b) + 4000, "shared", 6), 0);
  munmap(a, 4096);
  munmap(b, 4096);

  // The address follows from the id: 0x80000000 + id * 0x100000, so id 1 gives 0x80100000.
  tee_ioctl_shm_op_data op{id, TEE_SHM_OP_GET_PA, 0};
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_SHM_OP, &op), 0);
  EXPECT_EQ(op.pa, 0x80000000u + static_cast<uint64_t>(id) * 0x100000u);
  op = {id, TEE_SHM_OP_FLUSH_CACHE, 0};
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SHM_OP, &op), 0);
  // An id that no object of this file has and an op code of 2 are both EINVAL.
  for (auto bad : {tee_ioctl_shm_op_data{id + 1, 0, 0}, tee_ioctl_shm_op_data{id, 2, 0}}) {
    errno = 0;
    EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SHM_OP, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
  }

  // The object outlives the handed-out descriptor and goes with its open file.
  close(shm);
  EXPECT_EQ(driver_->sharedMemories(), 1u);
  closeNode(fd);
  EXPECT_EQ(driver_->sharedMemories(), 0u);
}

// Size 0 and any set flag give EINVAL; a 1 TiB request gives ENOMEM; none of them leaves an object
// behind.
TEST_F(TeeDriverTest, AllocRefusesEmptyHugeAndFlagged) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  struct Case {
    tee_ioctl_shm_alloc_data data;
    int error;
  } cases[] = {{{0, 0, 0}, EINVAL}, {{4096, 1, 0}, EINVAL}, {{uint64_t{1} << 40, 0, 0}, ENOMEM}};
  for (auto c : cases) {
    errno = 0;
    EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SHM_ALLOC, &c.data), -1);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(driver_->sharedMemories(), 0u);
}

// Function 0 adds the two input values, 40 + 2, and writes 42 into the output's a.
TEST_F(TeeDriverTest, AdderAddsThroughASession) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  uint32_t session = openSession(fd, kTeeAdderUuid);
  ASSERT_NE(session, 0u);
  EXPECT_EQ(driver_->sessions(), 1u);

  InvokeBlock block;
  block.header.session = session;
  block.header.num_params = 2;
  block.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, 40, 2, 0};
  block.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};
  auto buf = bufOf(&block, block.length(2));
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0);
  EXPECT_EQ(block.header.ret, TEEC_SUCCESS);
  EXPECT_EQ(block.header.ret_origin, TEEC_ORIGIN_TRUSTED_APP);
  EXPECT_EQ(block.params[1].a, 42u);

  // Another function, or too few parameters: the application refuses.
  for (auto [func, count] : {std::pair<uint32_t, uint32_t>{1, 2}, {0, 1}}) {
    block.header.func = func;
    block.header.num_params = count;
    buf = bufOf(&block, block.length(count));
    ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0);
    EXPECT_EQ(block.header.ret, TEEC_ERROR_BAD_PARAMETERS);
  }

  // Closing is per session id: the second close of the same id is EINVAL.
  tee_ioctl_close_session_arg close{session};
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_CLOSE_SESSION, &close), 0);
  EXPECT_EQ(driver_->sessions(), 0u);
  errno = 0;
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_CLOSE_SESSION, &close), -1);
  EXPECT_EQ(errno, EINVAL);

  // A closed session is unknown to invoke.
  block.header.func = 0;
  block.header.num_params = 2;
  buf = bufOf(&block, block.length(2));
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0);
  EXPECT_EQ(block.header.ret, TEEC_ERROR_BAD_PARAMETERS);
  EXPECT_EQ(block.header.ret_origin, TEEC_ORIGIN_TEE);
}

// The input and output objects belong to different open files of the driver, and echo accepts
// both.
TEST_F(TeeDriverTest, EchoCopiesBetweenSharedMemories) {
  int fd = openNode();
  int other = openNode();
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  int32_t inId = 0, outId = 0;
  int in = allocShm(fd, 4096, &inId);
  int out = allocShm(other, 4096, &outId);  // memory of another open file of the driver
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  ASSERT_EQ(pwrite(in, "hello, tee", 10, 16), 10);
  uint32_t session = openSession(fd, kTeeEchoUuid);
  ASSERT_NE(session, 0u);

  InvokeBlock block;
  block.header.session = session;
  block.header.num_params = 2;
  // Input: 10 bytes at offset 16 of inId; output: up to 64 bytes at offset 100 of outId, with b
  // rewritten to the bytes copied.
  block.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 16, 10, static_cast<uint64_t>(inId)};
  block.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_OUTPUT, 100, 64, static_cast<uint64_t>(outId)};
  auto buf = bufOf(&block, block.length(2));
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0);
  EXPECT_EQ(block.header.ret, TEEC_SUCCESS);
  EXPECT_EQ(block.params[1].b, 10u);
  char back[10];
  ASSERT_EQ(pread(out, back, 10, 100), 10);
  EXPECT_EQ(memcmp(back, "hello, tee", 10), 0);

  // Too small an output: the size needed comes back.
  block.params[1].b = 4;
  // With room for only 4 of the 10 bytes, nothing useful is copied and b is set to the size
  // needed.
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0);
  EXPECT_EQ(block.header.ret, TEEC_ERROR_SHORT_BUFFER);
  EXPECT_EQ(block.params[1].b, 10u);

  // References outside their memory, to unknown memory or of unknown type are
  // refused before the application runs.
  struct Case {
    const char* name;
    tee_ioctl_param param;
  } cases[] = {
      {"past the end", {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 4090, 10, uint64_t(inId)}},
      {"offset past the end", {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 5000, 0, uint64_t(inId)}},
      {"wrapping", {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 16, ~uint64_t{0}, uint64_t(inId)}},
      {"unknown id", {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 0, 1, 999}},
      {"id out of range", {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 0, 1, uint64_t{1} << 32 | 1}},
      {"unknown type", {4, 0, 1, uint64_t(inId)}},
  };
  for (const auto& c : cases) {
    block.params[0] = c.param;
    // The output is reset to a valid reference each time so only params[0] is at fault.
    block.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_OUTPUT, 0, 64, uint64_t(outId)};
    ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0) << c.name;
    EXPECT_EQ(block.header.ret, TEEC_ERROR_BAD_PARAMETERS) << c.name;
    EXPECT_EQ(block.header.ret_origin, TEEC_ORIGIN_TEE) << c.name;
  }
  close(in);
  close(out);
}

TEST_F(TeeDriverTest, UnknownApplicationIsNotFound) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  OpenBlock block;
  // A UUID no application has; session is preset to 77 to show the driver clears it to 0 on
  // failure.
  memset(block.header.uuid, 0x5a, 16);
  block.header.session = 77;
  auto buf = bufOf(&block, block.length(0));
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_OPEN_SESSION, &buf), 0);
  EXPECT_EQ(block.header.ret, TEEC_ERROR_ITEM_NOT_FOUND);
  EXPECT_EQ(block.header.ret_origin, TEEC_ORIGIN_COMMS);
  EXPECT_EQ(block.header.session, 0u);
  EXPECT_EQ(driver_->sessions(), 0u);
}

// Two sessions on fd; the other open file may not close them, and closing fd ends both while the
// other file stays open.
TEST_F(TeeDriverTest, SessionsBelongToTheirOpenFile) {
  int fd = openNode();
  int other = openNode();
  uint32_t session = openSession(fd, kTeeAdderUuid);
  ASSERT_NE(session, 0u);
  ASSERT_NE(openSession(fd, kTeeEchoUuid), 0u);
  tee_ioctl_close_session_arg close{session};
  errno = 0;
  EXPECT_EQ(kv_dev_ioctl(other, TEE_IOC_CLOSE_SESSION, &close), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(driver_->sessions(), 2u);
  // Cancel names the session it targets and is served for the file that owns it.
  tee_ioctl_cancel_arg cancel{1, session};
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_CANCEL, &cancel), 0);
  closeNode(fd);
  EXPECT_EQ(driver_->sessions(), 0u);
  EXPECT_EQ(driver_->openFiles(), 1u);
}

// A block placed so that its last byte is the last byte before a page the
// process may not touch: reading one byte past buf_len faults.
class GuardedBlock {
 public:
  // Two pages, the second made inaccessible; if the mapping fails, ok() reports false and nothing
  // is protected.
  GuardedBlock() {
    page_ = sysconf(_SC_PAGESIZE);
    base_ = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base_ != MAP_FAILED) mprotect(static_cast<char*>(base_) + page_, page_, PROT_NONE);
  }
  ~GuardedBlock() {
    if (base_ != MAP_FAILED) munmap(base_, 2 * page_);
  }
  bool ok() const { return base_ != MAP_FAILED; }
  // length bytes ending at the guard page, holding the first length bytes of src.
  void* place(const void* src, size_t length) {
    // length must not exceed one page, or at would fall before base_.
    char* at = static_cast<char*>(base_) + page_ - length;
    memcpy(at, src, length);
    return at;
  }

 private:
  long page_;
  void* base_;
};

// num_params is written into the real block, then only length bytes are copied against the guard,
// so a driver reading past buf_len faults instead of seeing later bytes.
TEST_F(TeeDriverTest, ArgumentBlocksAreReadOnlyWithinTheirLength) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  uint32_t session = openSession(fd, kTeeAdderUuid);
  ASSERT_NE(session, 0u);
  GuardedBlock guard;
  ASSERT_TRUE(guard.ok());

  OpenBlock open;
  memcpy(open.header.uuid, kTeeAdderUuid, 16);
  InvokeBlock invoke;
  invoke.header.session = session;
  invoke.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, 1, 2, 0};
  invoke.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};

  struct Case {
    const char* name;
    unsigned long request;
    const void* block;
    uint32_t* numParams;
    uint32_t count;   // num_params written into the block
    size_t length;    // buf_len
    int error;        // 0: served
  } cases[] = {
      {"open: empty", TEE_IOC_OPEN_SESSION, &open, &open.header.num_params, 0, 0, EINVAL},
      {"open: short header", TEE_IOC_OPEN_SESSION, &open, &open.header.num_params, 0, 55, EINVAL},
      {"open: header only", TEE_IOC_OPEN_SESSION, &open, &open.header.num_params, 0, 56, 0},
      {"open: param cut short", TEE_IOC_OPEN_SESSION, &open, &open.header.num_params, 1,
       56 + kParamSize - 1, EINVAL},
      {"open: one param", TEE_IOC_OPEN_SESSION, &open, &open.header.num_params, 1, 56 + kParamSize,
       0},
      {"open: huge count", TEE_IOC_OPEN_SESSION, &open, &open.header.num_params, 0xFFFFFFFFu, 56,
       EINVAL},
      {"invoke: short header", TEE_IOC_INVOKE, &invoke, &invoke.header.num_params, 0, 23, EINVAL},
      {"invoke: second param cut", TEE_IOC_INVOKE, &invoke, &invoke.header.num_params, 2,
       24 + 2 * kParamSize - 8, EINVAL},
      {"invoke: two params", TEE_IOC_INVOKE, &invoke, &invoke.header.num_params, 2,
       24 + 2 * kParamSize, 0},
      {"invoke: count past length", TEE_IOC_INVOKE, &invoke, &invoke.header.num_params, 3,
       24 + 2 * kParamSize, EINVAL},
      {"invoke: wrapping count", TEE_IOC_INVOKE, &invoke, &invoke.header.num_params, 0x08000001u,
       24 + kParamSize, EINVAL},
  };
  for (const auto& c : cases) {
    *c.numParams = c.count;
    void* at = guard.place(c.block, c.length);
    auto buf = bufOf(at, c.length);
    errno = 0;
    if (c.error == 0) {
      EXPECT_EQ(kv_dev_ioctl(fd, c.request, &buf), 0) << c.name;
    } else {
      EXPECT_EQ(kv_dev_ioctl(fd, c.request, &buf), -1) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
    }
  }
  // The served invoke wrote its answer into the guarded block.
  invoke.header.num_params = 2;
  void* at = guard.place(&invoke, invoke.length(2));
  auto buf = bufOf(at, invoke.length(2));
  ASSERT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &buf), 0);
  // Only the bytes sent are copied back, so the answer read is the one the driver wrote in the
  // guarded copy.
  InvokeBlock back;
  memcpy(&back, at, invoke.length(2));
  EXPECT_EQ(back.header.ret, TEEC_SUCCESS);
  EXPECT_EQ(back.params[1].a, 3u);

  // Address 0 with a nonzero length fails with EFAULT, not EINVAL.
  tee_ioctl_buf_data null{0, 64};
  errno = 0;
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_INVOKE, &null), -1);
  EXPECT_EQ(errno, EFAULT);
}

// Two ALLOC failures are queued for the driver, not for one open file, so one call on each file
// uses them up.
TEST_F(TeeDriverTest, FailNextFailsAndChangesNothing) {
  int fd = openNode();
  int other = openNode();
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  driver_->failNext(TEE_IOC_SHM_ALLOC, ENOMEM, 2);
  int32_t id = 0;
  for (int d : {fd, other}) {  // any open file
    errno = 0;
    EXPECT_EQ(allocShm(d, 4096, &id), -1);
    EXPECT_EQ(errno, ENOMEM);
    // A failed call leaves the argument untouched and is not counted; only the third alloc
    // succeeds and counts.
    EXPECT_EQ(id, 0);
  }
  EXPECT_EQ(driver_->sharedMemories(), 0u);
  EXPECT_EQ(driver_->count(TEE_IOC_SHM_ALLOC), 0u);
  int shm = allocShm(fd, 4096, &id);
  EXPECT_GE(shm, 0);
  EXPECT_EQ(driver_->count(TEE_IOC_SHM_ALLOC), 1u);
  close(shm);

  // An injected failure on OPEN_SESSION makes the ioctl itself fail, with no session made and the
  // block unchanged.
  driver_->failNext(TEE_IOC_OPEN_SESSION, EIO);
  OpenBlock block;
  memcpy(block.header.uuid, kTeeAdderUuid, 16);
  auto buf = bufOf(&block, block.length(0));
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_OPEN_SESSION, &buf), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(driver_->sessions(), 0u);
  EXPECT_EQ(block.header.session, 0u);

  driver_->failNext(TEE_IOC_SET_HOSTNAME, EPERM, 5);
  // An error of 0 cancels the five pending EPERM failures, so the next call is served.
  driver_->failNext(TEE_IOC_SET_HOSTNAME, 0);  // cancelled
  tee_ioctl_hostname name{"tta"};
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_SET_HOSTNAME, &name), 0);
}

TEST_F(TeeDriverTest, NodesRefuseAndGoMissing) {
  // Three nodes: node 1 refusing gives EACCES, and node 3, past the count, has no file at all and
  // gives ENOENT.
  startDriver({3, true});
  driver_->setNodeRefuses(1, true);
  EXPECT_GE(openNode(0), 0);
  errno = 0;
  EXPECT_EQ(openNode(1), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_GE(openNode(2), 0);
  errno = 0;
  EXPECT_EQ(openNode(3), -1);  // not served: the handset has no such node
  EXPECT_EQ(errno, ENOENT);
  driver_->setNodeRefuses(1, false);
  EXPECT_GE(openNode(1), 0);
  EXPECT_EQ(driver_->openFiles(), 3u);

  // Closed and forgotten here, so that TearDown does not close them again under the new driver.
  for (int fd : fds_) kv_dev_close(fd);
  fds_.clear();
  // A driver with zero nodes serves none, so even node 0 is missing.
  startDriver({0, true});
  errno = 0;
  EXPECT_EQ(openNode(0), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The fixture already holds a driver, so a second create fails and says why.
TEST_F(TeeDriverTest, OnlyOneDriverAtATime) {
  std::string error;
  EXPECT_FALSE(TeeDriver::create({}, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(TeeDriverTest, TeardownWithOpenFilesReleasesEverything) {
  int fd = openNode();
  ASSERT_GE(fd, 0);
  int32_t id;
  int shm = allocShm(fd, 4096, &id);
  ASSERT_GE(shm, 0);
  ASSERT_NE(openSession(fd, kTeeAdderUuid), 0u);
  // The driver goes while fd, a shared-memory object and a session are still open.
  driver_.reset();
  tee_ioctl_version_data v{};
  errno = 0;
  // A file that outlived its driver gets ENODEV on every request.
  EXPECT_EQ(kv_dev_ioctl(fd, TEE_IOC_VERSION, &v), -1);
  EXPECT_EQ(errno, ENODEV);
  // The handed-out memory stays usable by its holder.
  EXPECT_EQ(pwrite(shm, "x", 1, 0), 1);
  close(shm);
  // A new driver starts empty.
  startDriver({});
  EXPECT_EQ(driver_->openFiles(), 0u);
  EXPECT_EQ(driver_->sessions(), 0u);
  EXPECT_EQ(driver_->sharedMemories(), 0u);
}

// Callers use /dev/tee0 directly rather than openNode, which would push into the unsynchronized
// fds_ from several threads.
TEST_F(TeeDriverTest, ConcurrentCallersAndTeardown) {
  constexpr int kThreads = 4;
  std::atomic<int> rounds{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      while (!stop) {
        int fd = kv_dev_open("/dev/tee0", O_RDWR);
        // After teardown opens fail, and the caller retries until stop is set.
        if (fd < 0) continue;
        tee_ioctl_hostname name{};
        snprintf(name.name, sizeof name.name, "caller%d", t);
        kv_dev_ioctl(fd, TEE_IOC_SET_HOSTNAME, &name);
        int32_t id = 0;
        tee_ioctl_shm_alloc_data data{64, 0, 0};
        int shm = kv_dev_ioctl(fd, TEE_IOC_SHM_ALLOC, &data);
        OpenBlock open;
        memcpy(open.header.uuid, kTeeAdderUuid, 16);
        auto buf = bufOf(&open, open.length(0));
        // An invoke is tried only after an open that both succeeded and returned status 0; a
        // teardown in between can make it fail, and then nothing is checked.
        if (kv_dev_ioctl(fd, TEE_IOC_OPEN_SESSION, &buf) == 0 && open.header.ret == 0) {
          InvokeBlock invoke;
          invoke.header.session = open.header.session;
          invoke.header.num_params = 2;
          invoke.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, uint64_t(t), 1, 0};
          invoke.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};
          auto ibuf = bufOf(&invoke, invoke.length(2));
          if (kv_dev_ioctl(fd, TEE_IOC_INVOKE, &ibuf) == 0) {
            EXPECT_EQ(invoke.params[1].a, uint64_t(t) + 1);
          }
        }
        (void)id;
        if (shm >= 0) close(shm);
        kv_dev_close(fd);
        ++rounds;
      }
    });
  }
  while (rounds < 200) std::this_thread::yield();
  driver_.reset();  // callers still running
  stop = true;
  for (auto& c : callers) c.join();
  // The new driver must not inherit files the callers had open when the old one went.
  startDriver({});
  EXPECT_EQ(driver_->openFiles(), 0u);
}

}  // namespace
