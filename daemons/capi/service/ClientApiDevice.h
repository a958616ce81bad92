// IClientApiDevice: requests in parcels carried by a shared-memory block
// (capi_transact) and driver shared memory handed out as handles.
#pragma once

#include <hwbinder/Parcel.h>
#include <vendor/quorvantis/hardware/capi/2.0/IClientApiDevice.h>

#include "ContextRegistry.h"
#include "QorxClientApiDaemonProxy.h"

namespace vendor {
namespace quorvantis {
namespace hardware {
namespace capi {
namespace V2_0 {
namespace implementation {

// Request codes of capi_transact.
enum CapiCode : unsigned {
  // Values 1 and 4 are unused; onTransact answers them, like any other unlisted code, with -1.
  kInitializeContext = 0,
  kOpenSession = 2,
  kCloseSession = 3,
  // kOpenSession and kInvokeCommand share one handler and differ only in the proxy call.
  kInvokeCommand = 5,
  kRequestCancel = 6,
  kCloseContext = 7,
  kShmGetPa = 8,
  kShmFlushCache = 9,
};

// Length of the name of an initialise-context request, NUL included.
constexpr size_t kContextNameSize = 129;

// Requests reach onTransact from capi_transact. Descriptors opened by initializeContext are
// recorded in mContexts, and each later code naming a descriptor is checked against it until
// closeContext removes it.
class ClientApiDevice : public IClientApiDevice {
 public:
  explicit ClientApiDevice(const ::android::sp<::android::QorxClientApiDaemonProxy>& proxy);
  ~ClientApiDevice() override;

  ::android::hardware::Return<int32_t> capi_transact(
      uint32_t code, const ::android::hardware::hidl_memory& memory) override;
  ::android::hardware::Return<void> createMmapBuffer(int32_t fd, uint64_t size,
                                                     createMmapBuffer_cb _hidl_cb) override;
  ::android::hardware::Return<void> registerSharedFileDescriptor(
      int32_t fd, int32_t shareFd, registerSharedFileDescriptor_cb _hidl_cb) override;

  // Any nonzero result makes capi_transact return it and leave the shared block unchanged.
  int32_t onTransact(unsigned int code, const ::android::hardware::Parcel& data,
                     ::android::hardware::Parcel* reply, unsigned int flags);

 private:
  int32_t initializeContext(const ::android::hardware::Parcel& data,
                            ::android::hardware::Parcel* reply);
  int32_t passArgumentBlock(unsigned int code, const ::android::hardware::Parcel& data,
                            ::android::hardware::Parcel* reply);
  // These three write no reply, and capi_transact skips the copy back when the reply is empty.
  int32_t closeSession(const ::android::hardware::Parcel& data);
  int32_t requestCancel(const ::android::hardware::Parcel& data);
  int32_t closeContext(const ::android::hardware::Parcel& data);
  int32_t shmGetPa(const ::android::hardware::Parcel& data, ::android::hardware::Parcel* reply);
  int32_t shmFlushCache(const ::android::hardware::Parcel& data,
                        ::android::hardware::Parcel* reply);
  // Logs a descriptor not found in mContexts.
  void logUnknownContext(int fd);

  ::android::sp<::android::QorxClientApiDaemonProxy> mProxy;
  ::android::ContextRegistry mContexts;
};

}  // namespace implementation
}  // namespace V2_0
}  // namespace capi
}  // namespace hardware
}  // namespace quorvantis
}  // namespace vendor
