/*
 * Runs one fixed client through ClientApiDevice::capi_transact against the simulated TEE driver in
 * this process, printing a line per request. Each request is written into one shared block,
 * carried by capi_transact with a request code, and its reply read back from that block; Client
 * wraps this round trip, and sendBlock adds ioctl argument blocks that return updated. In order:
 * initialise a context for its fd, open and invoke the adder, open the echo and pass text through
 * createMmapBuffer memory, close both sessions, close the context. Any failed step ends the run
 * with 1, as do driver files left open.
 */
#include "capictl.h"

#include <android/hidl/allocator/1.0/IAllocator.h>
#include <errno.h>
#include <hidlmemory/mapping.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientApiDevice.h"
#include "capi_client/RequestBlock.h"
#include "capi/tee_ioctl.h"
#include "cli.h"
#include "sim/handset.h"
#include "sim/tee_driver.h"

namespace capictl {
namespace {

using android::sp;
using android::hardware::hidl_memory;
using android::hardware::Parcel;
using android::hidl::allocator::V1_0::IAllocator;
using android::hidl::memory::V1_0::IMemory;
using vendor::quorvantis::hardware::capi::V2_0::ErrorCode;
using vendor::quorvantis::hardware::capi::V2_0::MmapBufferInfo;
using vendor::quorvantis::hardware::capi::V2_0::implementation::ClientApiDevice;
using vendor::quorvantis::hardware::capi::V2_0::implementation::kContextNameSize;

using capi_client::ArgBlock;
using Block = capi_client::RequestBlock;

// The shared block carries every request and reply, so a request larger than this is refused
// before it is sent.
constexpr uint64_t kBlockSize = 4096;
constexpr size_t kEchoSize = 4096;
// The echo's input sits at the start of its shared memory and its output from here to the end,
// 2048 bytes each.
constexpr size_t kEchoOutput = 2048;  // offset of the echo's output in its shared memory
constexpr const char* kEchoText = "hello from the REE";

// Returns 2, the status for a bad command line, so callers can return it directly.
int usage() {
  fprintf(stderr,
          "usage: capictl [--root DIR] [--a N] [--b M]\n"
          "  Starts the simulated TEE driver and the client-API daemon's logic in this\n"
          "  process, then runs a client's context, sessions and invokes through\n"
          "  capi_transact, a line per request. --a/--b: the adder's values (40, 2).\n");
  return 2;
}

bool parseValue(const char* text, uint32_t* value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(text, &end, 0);
  // Base 0 takes decimal, 0x hex and 0-led octal; empty text, trailing characters, a leading '-'
  // (which strtoull would wrap round) and values above UINT32_MAX such as 99999999999 are refused.
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// A mapping of shared memory, unmapped when it goes.
class Mapping {
 public:
  // A failed mmap leaves base_ null, which callers check and the destructor skips.
  Mapping(int fd, size_t size) : size_(size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) base_ = static_cast<uint8_t*>(p);
  }
  ~Mapping() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  // Copies are deleted so each mapping is unmapped exactly once.
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  uint8_t* base() const { return base_; }

 private:
  uint8_t* base_ = nullptr;
  size_t size_;
};

class Client {
 public:
  Client(const sp<ClientApiDevice>& device, Block& block) : device_(device), block_(block) {}

  // One request; false with a message when it cannot be carried or the method fails.
  bool transact(uint32_t code, const Parcel& request, const char* what) {
    // A false put is reported as a request that does not fit, and capi_transact is not called.
    if (!block_.put(request)) {
      fprintf(stderr, "capictl: %s: the request does not fit the shared block\n", what);
      return false;
    }
    int32_t result = device_->capi_transact(code, block_.memory);
    // A nonzero result is shown on standard output as the step's answer and on standard error with
    // its code, and the step fails.
    if (result != 0) {
      printf("  -> failed: 0x%08x\n", static_cast<uint32_t>(result));
      fprintf(stderr, "capictl: %s: capi_transact(%u) answered 0x%08x\n", what, code,
              static_cast<uint32_t>(result));
      return false;
    }
    return true;
  }

  template <typename Header>
  bool sendBlock(uint32_t code, int32_t fd, ArgBlock<Header>* arg, const char* what) {
    // The argument block's bytes travel with the context fd; the reply must hold a block of the
    // same size followed by an int32 status, and only with status 0 are the returned bytes read
    // back into arg, so a failure leaves arg as sent.
    std::vector<uint8_t> bytes = arg->bytes();
    if (!transact(code, capi_client::fdBlockRequest(fd, bytes), what)) return false;
    Parcel reply;
    int32_t status = -1;
    if (!block_.reply(&reply) || reply.read(bytes.data(), bytes.size()) != android::OK ||
        reply.readInt32(&status) != android::OK) {
      fprintf(stderr, "capictl: %s: the reply is short\n", what);
      return false;
    }
    if (status != 0) {
      fprintf(stderr, "capictl: %s: reply status %d\n", what, status);
      return false;
    }
    arg->read(bytes);
    return true;
  }

 private:
  sp<ClientApiDevice> device_;
  Block& block_;
};

void line(const std::string& sent, const std::string& back) {
  // The request text is padded to 36 columns so the arrows line up.
  printf("> %-36s -> %s\n", sent.c_str(), back.c_str());
}

std::string hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08x", v);
  return text;
}

// Any value other than TEEC_SUCCESS fails the step, reported with its origin.
bool teeOk(const char* what, uint32_t ret, uint32_t origin) {
  if (ret == TEEC_SUCCESS) return true;
  fprintf(stderr, "capictl: %s: status %s from origin %u\n", what, hex(ret).c_str(), origin);
  return false;
}

int runSession(kv::sim::TeeDriver& driver, uint32_t a, uint32_t b) {
  sp<ClientApiDevice> device = new ClientApiDevice(android::QorxClientApiDaemonProxy::getInstance());
  // Every request of the run goes through this one block, through the one client below.
  Block block(kBlockSize);
  if (!block.valid()) {
    fprintf(stderr, "capictl: no shared block from the \"ashmem\" allocator\n");
    return 1;
  }
  Client client(device, block);

  // Initialise context.
  const char* name = "tta";
  // The name goes into a zero-filled field of fixed size with its last byte kept free, so a longer
  // name is cut and the field always ends in a zero byte.
  char field[kContextNameSize]{};
  strncpy(field, name, sizeof(field) - 1);
  Parcel init;
  init.write(field, sizeof(field));
  if (!client.transact(0, init, "initialise context")) return 1;
  Parcel reply;
  int32_t fd = -1;
  uint32_t status = 0;
  // The reply holds the context fd as 4 raw bytes, then the status; that fd names the context in
  // every later request.
  if (!block.reply(&reply) || reply.read(&fd, 4) != android::OK || reply.readUint32(&status) != android::OK) {
    fprintf(stderr, "capictl: initialise context: the reply is short\n");
    return 1;
  }
  // Printed before the status check, so a failed initialise still shows what came back, including
  // the name the driver recorded for the fd.
  line(std::string("initialise context \"") + name + "\"",
       "context fd " + std::to_string(fd) + ", status " + hex(status) + " (host name \"" +
           driver.hostName(fd) + "\")");
  if (!teeOk("initialise context", status, TEEC_ORIGIN_API)) return 1;

  // Open a session with each trusted application.
  auto open = [&](const uint8_t* uuid, const char* ta, uint32_t* session) {
    ArgBlock<tee_ioctl_open_session_arg> arg;
    memcpy(arg.header.uuid, uuid, TEE_IOCTL_UUID_LEN);
    arg.header.num_params = 2;
    std::string what = std::string("open session with the ") + ta + " TA";
    if (!client.sendBlock(2, fd, &arg, what.c_str())) return false;
    // The line and the session number are set before the status check, so a failed open still
    // prints what came back.
    line(what, "session " + std::to_string(arg.header.session) + ", status " + hex(arg.header.ret));
    *session = arg.header.session;
    return teeOk(what.c_str(), arg.header.ret, arg.header.ret_origin);
  };
  uint32_t adder = 0;
  // The adder session must be open before the invoke below names it.
  if (!open(kv::sim::kTeeAdderUuid, "adder", &adder)) return 1;

  ArgBlock<tee_ioctl_invoke_arg> sum;
  sum.header.func = 0;
  sum.header.session = adder;
  sum.header.num_params = 2;
  // Both values go in one value parameter and the sum comes back in params[1].a: 40 and 2 give 42.
  sum.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT, a, b, 0};
  sum.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT, 0, 0, 0};
  std::string what = "invoke adder: " + std::to_string(a) + " + " + std::to_string(b);
  if (!client.sendBlock(5, fd, &sum, what.c_str())) return 1;
  line(what, std::to_string(sum.params[1].a) + ", status " + hex(sum.header.ret));
  if (!teeOk(what.c_str(), sum.header.ret, sum.header.ret_origin)) return 1;

  uint32_t echo = 0;
  if (!open(kv::sim::kTeeEchoUuid, "echo", &echo)) return 1;
  // Driver shared memory handed out by the daemon, mapped here.
  int32_t shmId = -1;
  std::unique_ptr<Mapping> shm;
  // The callback sets shmId and maps the first fd only for SUCCESS with a handle holding at least
  // one fd; otherwise shm stays null and the run stops below.
  device->createMmapBuffer(fd, kEchoSize, [&](ErrorCode e, int32_t id, const MmapBufferInfo& info) {
    if (e != ErrorCode::SUCCESS || info.handle.getNativeHandle() == nullptr || info.handle->numFds < 1)
      return;
    shmId = id;
    shm = std::make_unique<Mapping>(info.handle->data[0], kEchoSize);
  });
  if (shm == nullptr || shm->base() == nullptr) {
    fprintf(stderr, "capictl: createMmapBuffer gave no mappable shared memory\n");
    return 1;
  }
  size_t length = strlen(kEchoText);
  // Only the text's bytes are written, without a terminator, since the input parameter carries the
  // length.
  memcpy(shm->base(), kEchoText, length);
  ArgBlock<tee_ioctl_invoke_arg> copy;
  copy.header.func = 0;
  copy.header.session = echo;
  copy.header.num_params = 2;
  // Both memrefs name the same shared memory id: the input at offset 0 with the text's 18 bytes,
  // the output at kEchoOutput with the 2048 bytes left.
  copy.params[0] = {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT, 0, length, static_cast<uint64_t>(shmId)};
  copy.params[1] = {TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_OUTPUT, kEchoOutput, kEchoSize - kEchoOutput,
                    static_cast<uint64_t>(shmId)};
  what = std::string("invoke echo: \"") + kEchoText + "\"";
  if (!client.sendBlock(5, fd, &copy, what.c_str())) return 1;
  // The reported output size is capped at 2048 so the read stays inside the mapping; a full echo
  // reports 18 and the text comes back whole.
  size_t got = copy.params[1].b < kEchoSize - kEchoOutput ? copy.params[1].b : kEchoSize - kEchoOutput;
  std::string echoed(reinterpret_cast<const char*>(shm->base() + kEchoOutput), got);
  line(what, "\"" + echoed + "\", status " + hex(copy.header.ret) + " (via shared memory id " +
                 std::to_string(shmId) + ")");
  if (!teeOk(what.c_str(), copy.header.ret, copy.header.ret_origin)) return 1;
  // The mapping is released here, before the sessions and the context are closed.
  shm.reset();

  // Sessions close in the order they opened; driver.sessions() counts those still open, so the
  // second line reads 0 once both are closed.
  for (uint32_t session : {adder, echo}) {
    what = "close session " + std::to_string(session);
    if (!client.transact(3, capi_client::fdPairRequest(fd, static_cast<int32_t>(session)), what.c_str()))
      return 1;
    line(what, "done (sessions open: " + std::to_string(driver.sessions()) + ")");
  }

  Parcel closeContext;
  // The context is closed by its fd alone, after every session on it.
  closeContext.writeInt32(fd);
  what = "close context " + std::to_string(fd);
  if (!client.transact(7, closeContext, what.c_str())) return 1;
  line(what, "done (driver files open: " + std::to_string(driver.openFiles()) + ")");
  // A file still open after the context closed fails the run even though every request succeeded.
  if (driver.openFiles() != 0) {
    fprintf(stderr, "capictl: the driver still has %zu files open\n", driver.openFiles());
    return 1;
  }
  return 0;
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  // parseRoot takes a leading --root DIR; the options start at cl.first.
  const kv::cli::CommandLine cl = kv::cli::parseRoot(argc, argv);
  uint32_t a = 40;
  uint32_t b = 2;
  for (int i = cl.first; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return usage();
    // A --a or --b with no following word is not matched here and falls to the unknown-argument
    // error.
    if ((strcmp(argv[i], "--a") == 0 || strcmp(argv[i], "--b") == 0) && i + 1 < argc) {
      uint32_t* value = strcmp(argv[i], "--a") == 0 ? &a : &b;
      if (!parseValue(argv[i + 1], value)) {
        fprintf(stderr, "capictl: '%s' is not a value of 0 to %u\n", argv[i + 1], UINT32_MAX);
        return usage();
      }
      // Steps over the value just read.
      ++i;
      continue;
    }
    fprintf(stderr, "capictl: unknown argument '%s'\n", argv[i]);
    return usage();
  }

  std::string error;
  // Without --root the tool makes a bare handset of its own; with one it joins the handset at that
  // root.
  std::unique_ptr<kv::sim::Handset> handset =
      cl.root.empty() ? kv::sim::Handset::createBare(&error) : kv::sim::Handset::join(cl.root, true, &error);
  if (!handset) {
    fprintf(stderr, "capictl: %s\n", error.c_str());
    return 1;
  }
  // The driver starts only after the handset exists, and both stay alive until runSession returns.
  std::unique_ptr<kv::sim::TeeDriver> driver = kv::sim::TeeDriver::create({}, &error);
  if (!driver) {
    fprintf(stderr, "capictl: the simulated TEE driver did not start: %s\n", error.c_str());
    return 1;
  }
  return runSession(*driver, a, b);
}

}  // namespace capictl
