// The request dispatcher: reads each code's fields, checks that the context
// it names is one this daemon opened, calls the proxy and writes the reply.
// A parcel shorter than its fields is refused before anything is called.
#include "ClientApiDevice.h"

#include <errno.h>
#include <kv/devsim.h>
#include <stdlib.h>

#include <memory>

#include "ImsgLog.h"

namespace vendor {
namespace quorvantis {
namespace hardware {
namespace capi {
namespace V2_0 {
namespace implementation {

using ::android::OK;
using ::android::hardware::Parcel;

namespace {

constexpr const char* kTag = ::android::kCapiDeviceTag;
constexpr const char* kClassName = "ClientApiDevice";
// TEEC status values are above INT32_MAX, so as int32 they are negative and cannot be mistaken for
// the 0 of a handled request.
constexpr int32_t kBadParameters = static_cast<int32_t>(TEEC_ERROR_BAD_PARAMETERS);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(TEEC_ERROR_OUT_OF_MEMORY);

// Frees the malloc'd argument block on every return path of passArgumentBlock.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

// Reads a descriptor and a second 32-bit word; false when either is missing.
bool readPair(const Parcel& data, int32_t* fd, int32_t* second) {
  return data.readInt32(fd) == OK && data.readInt32(second) == OK;
}

}  // namespace

ClientApiDevice::ClientApiDevice(const ::android::sp<::android::QorxClientApiDaemonProxy>& proxy)
    : mProxy(proxy) {}

ClientApiDevice::~ClientApiDevice() = default;

int32_t ClientApiDevice::onTransact(unsigned int code, const Parcel& data, Parcel* reply,
                                    unsigned int /*flags*/) {
  // Codes without a case, among them 1 and 4, are logged and answered with -1.
  switch (code) {
    case kInitializeContext:
      return initializeContext(data, reply);
    case kOpenSession:
    case kInvokeCommand:
      return passArgumentBlock(code, data, reply);
    case kCloseSession:
      return closeSession(data);
    case kRequestCancel:
      return requestCancel(data);
    case kCloseContext:
      return closeContext(data);
    case kShmGetPa:
      return shmGetPa(data, reply);
    case kShmFlushCache:
      return shmFlushCache(data, reply);
    default:
      CAPI_LOG(kTag, "[%s]: %s default transact", kClassName);
      return -1;
  }
}

int32_t ClientApiDevice::initializeContext(const Parcel& data, Parcel* reply) {
  char name[kContextNameSize];
  // The name is a fixed 129-byte field, read whole however short the name is.
  if (data.read(name, sizeof(name)) != OK) return -1;
  // A name without its NUL ends at the last byte of the field.
  name[sizeof(name) - 1] = '\0';
  // The reply is always the context bytes then the status, and the result is 0, so a failed
  // initialisation is reported only through that status; only a success with fd above 0 is
  // registered for later codes to name.
  TEEC_Context context{0};
  uint32_t status = mProxy->qorx_initialize_context(name, &context);
  if (status == TEEC_SUCCESS && context.fd > 0) mContexts.add(context.fd);
  reply->write(&context, sizeof(context));
  reply->writeUint32(status);
  return 0;
}

int32_t ClientApiDevice::passArgumentBlock(unsigned int code, const Parcel& data, Parcel* reply) {
  int32_t fd = 0;
  uint32_t n = 0;
  // The descriptor, then the block length n; if either is missing, the request is refused.
  if (data.readInt32(&fd) != OK || data.readUint32(&n) != OK) return kBadParameters;
  // The block and its padding must be in the parcel: a length the parcel
  // cannot hold is refused before anything is allocated.
  const uint64_t padded = (static_cast<uint64_t>(n) + 3) & ~uint64_t{3};
  // The length rounded up to a multiple of 4: n = 5 needs 8 bytes left in the parcel.
  if (padded > data.dataAvail()) return kBadParameters;
  // malloc(0) may return null, so n = 0 asks for one byte, and a null block then always means out
  // of memory.
  std::unique_ptr<uint8_t, FreeDeleter> block(static_cast<uint8_t*>(malloc(n == 0 ? 1 : n)));
  if (!block) return kOutOfMemory;
  if (data.read(block.get(), n) != OK) return kBadParameters;
  uint32_t status = TEEC_ERROR_BAD_PARAMETERS;
  // The proxy gets the block's address and length, and the block is copied into the reply after
  // the call, so whatever the proxy left in it reaches the client.
  const unsigned long address = reinterpret_cast<unsigned long>(block.get());
  bool known = mContexts.withContext(fd, [&] {
    status = code == kOpenSession ? mProxy->qorx_open_session(fd, address, n)
                                  : mProxy->qorx_invoke_command(fd, address, n);
  });
  // A false from withContext is taken as an unknown descriptor: logged and refused with no reply.
  if (!known) {
    logUnknownContext(fd);
    return kBadParameters;
  }
  reply->write(block.get(), n);
  reply->writeInt32(static_cast<int32_t>(status));
  // The status is also the transact result, and capi_transact copies the reply to shared memory
  // only when that result is 0.
  return static_cast<int32_t>(status);
}

int32_t ClientApiDevice::closeSession(const Parcel& data) {
  int32_t fd = 0;
  int32_t sessionId = 0;
  if (!readPair(data, &fd, &sessionId)) return -1;
  // The context and session exist only for this call and carry just the descriptor and session ID.
  if (!mContexts.withContext(fd, [&] {
        TEEC_Context context{fd};
        TEEC_Session session{&context, static_cast<uint32_t>(sessionId)};
        mProxy->qorx_close_session(&session);
      })) {
    logUnknownContext(fd);
  }
  // An unknown descriptor is logged but still answered with 0; only a short parcel gives -1.
  return 0;
}

int32_t ClientApiDevice::requestCancel(const Parcel& data) {
  int32_t fd = 0;
  tee_ioctl_cancel_arg arg{};
  // After the descriptor come the raw 8 bytes of a tee_ioctl_cancel_arg.
  if (data.readInt32(&fd) != OK || data.read(&arg, sizeof(arg)) != OK) return -1;
  if (!mContexts.withContext(fd, [&] { mProxy->qorx_request_cancel(fd, &arg); })) {
    logUnknownContext(fd);
  }
  return 0;
}

int32_t ClientApiDevice::closeContext(const Parcel& data) {
  int32_t fd = 0;
  if (data.readInt32(&fd) != OK) return -1;
  // Descriptors below 1 are never registered, so they are logged and answered with 0 without
  // touching the registry.
  if (fd < 1) {
    CAPI_LOG(kTag, "[%s]: %s wrong fd received.", kClassName);
    return 0;
  }
  // The device descriptor is closed inside remove's callback; a false from remove is logged as
  // unknown and still answered with 0.
  if (!mContexts.remove(fd, [&] {
        if (kv_dev_close(fd) != 0) {
          CAPI_LOG(kTag, "[%s]: %s close fd failed, errno: %d", kClassName, errno);
        }
      })) {
    logUnknownContext(fd);
  }
  return 0;
}

int32_t ClientApiDevice::shmGetPa(const Parcel& data, Parcel* reply) {
  int32_t fd = 0;
  int32_t id = 0;
  if (!readPair(data, &fd, &id)) return kBadParameters;
  unsigned long pa = 0;
  uint32_t status = TEEC_ERROR_BAD_PARAMETERS;
  if (!mContexts.withContext(fd, [&] { status = mProxy->qorx_shm_get_pa(fd, id, &pa); })) {
    logUnknownContext(fd);
    return kBadParameters;
  }
  // The physical address is written as 64 bits ahead of the status.
  reply->writeUint64(pa);
  reply->writeInt32(static_cast<int32_t>(status));
  return static_cast<int32_t>(status);
}

int32_t ClientApiDevice::shmFlushCache(const Parcel& data, Parcel* reply) {
  int32_t fd = 0;
  int32_t id = 0;
  if (!readPair(data, &fd, &id)) return kBadParameters;
  // The proxy's int result is replied and returned as is, so a nonzero one also stops
  // capi_transact from copying the reply.
  int status = 0;
  if (!mContexts.withContext(fd, [&] { status = mProxy->qorx_shm_flush_cache(fd, id); })) {
    logUnknownContext(fd);
    return kBadParameters;
  }
  reply->writeInt32(status);
  return status;
}

void ClientApiDevice::logUnknownContext(int fd) {
  CAPI_LOG(kTag, "[%s]: %s fd %d is not an open context.", kClassName, fd);
}

}  // namespace implementation
}  // namespace V2_0
}  // namespace capi
}  // namespace hardware
}  // namespace quorvantis
}  // namespace vendor
