// capi_transact: the request parcel is read from a shared-memory block
// (length word, then the parcel) and the reply written back in the same layout.
#include <hidlmemory/mapping.h>
#include <string.h>

#include "ClientApiDevice.h"
#include "ImsgLog.h"

namespace vendor {
namespace quorvantis {
namespace hardware {
namespace capi {
namespace V2_0 {
namespace implementation {

using ::android::sp;
using ::android::hardware::hidl_memory;
using ::android::hardware::Parcel;
using ::android::hardware::Return;
using ::android::hidl::memory::V1_0::IMemory;

namespace {
constexpr uint64_t kLengthWordSize = 4;
}

Return<int32_t> ClientApiDevice::capi_transact(uint32_t code, const hidl_memory& memory) {
  sp<IMemory> mapping = ::android::hardware::mapMemory(memory);
  if (mapping == nullptr) {
    CAPI_LOG(::android::kCapiDeviceTag, "[%s]: Could not map data hidl_memory．");
    return -1;
  }
  const uint64_t size = mapping->getSize();
  auto* base = static_cast<uint8_t*>(static_cast<void*>(mapping->getPointer()));
  // Sizes in 64 bits: a length word near 2^32 cannot wrap past the check.
  if (base == nullptr || size < kLengthWordSize) return -1;
  uint32_t length = 0;
  memcpy(&length, base, sizeof(length));
  if (kLengthWordSize + length > size) return -1;

  Parcel request;
  if (request.setData(base + kLengthWordSize, length) != ::android::OK) return -1;
  Parcel reply;
  const int32_t result = onTransact(code, request, &reply, 0);
  const uint64_t replySize = reply.dataSize();
  if (result != 0 || replySize == 0) return result;
  if (kLengthWordSize + replySize > size) {
    CAPI_LOG(::android::kCapiDeviceTag, "[%s]: Shared memory is not enough．");
    return -1;
  }
  mapping->update();
  const uint32_t replyLength = static_cast<uint32_t>(replySize);
  memcpy(base, &replyLength, sizeof(replyLength));
  memcpy(base + kLengthWordSize, reply.data(), replySize);
  mapping->commit();
  return 0;
}

}  // namespace implementation
}  // namespace V2_0
}  // namespace capi
}  // namespace hardware
}  // namespace quorvantis
}  // namespace vendor
