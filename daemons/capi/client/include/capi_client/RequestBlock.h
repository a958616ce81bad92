// The client's side of capi_transact: a shared-memory request block from the
// "ashmem" allocator ([uint32 length][parcel bytes]), the request parcels of
// the codes that carry a descriptor, and argument blocks in the TEE layout.
// Used by the daemon's tests, capictl and the benchmark.
#pragma once

#include <android/hidl/allocator/1.0/IAllocator.h>
#include <hidlmemory/mapping.h>
#include <hwbinder/Parcel.h>
#include <string.h>

#include <vector>

#include "capi/tee_ioctl.h"

namespace capi_client {

using ::android::sp;
using ::android::hardware::hidl_memory;
using ::android::hardware::Parcel;

struct RequestBlock {
  explicit RequestBlock(uint64_t size) {
    sp<::android::hidl::allocator::V1_0::IAllocator> allocator =
        ::android::hidl::allocator::V1_0::IAllocator::getService("ashmem");
    if (allocator == nullptr) return;
    allocator->allocate(size, [&](bool ok, const hidl_memory& m) {
      if (ok) memory = m;
    });
    if (memory.size() > 0) mapping = ::android::hardware::mapMemory(memory);
  }
  bool valid() const { return mapping != nullptr; }
  uint8_t* base() { return static_cast<uint8_t*>(static_cast<void*>(mapping->getPointer())); }
  uint64_t size() { return mapping->getSize(); }
  std::vector<uint8_t> bytes() { return std::vector<uint8_t>(base(), base() + size()); }

  // Writes `length` as the length word and the parcel's bytes after it (a
  // length that differs from the parcel's is how tests lie to the daemon).
  bool putRaw(uint32_t length, const Parcel& parcel) {
    if (4 + parcel.dataSize() > size()) return false;
    memcpy(base(), &length, 4);
    if (parcel.dataSize() > 0) memcpy(base() + 4, parcel.data(), parcel.dataSize());
    return true;
  }
  bool put(const Parcel& parcel) { return putRaw(static_cast<uint32_t>(parcel.dataSize()), parcel); }

  // The reply the daemon wrote back; false when its length word overruns the block.
  bool reply(Parcel* parcel) {
    uint32_t length = 0;
    memcpy(&length, base(), 4);
    if (uint64_t{length} + 4 > size()) return false;
    parcel->setData(base() + 4, length);
    return true;
  }
  Parcel reply() {
    Parcel parcel;
    reply(&parcel);
    return parcel;
  }

  hidl_memory memory;  // what capi_transact is handed
  sp<::android::hidl::memory::V1_0::IMemory> mapping;  // the client's own mapping
};

// Codes 2 and 5: a context descriptor, then a length-prefixed argument block.
inline Parcel fdBlockRequest(int32_t fd, const std::vector<uint8_t>& block) {
  Parcel parcel;
  parcel.writeInt32(fd);
  parcel.writeUint32(static_cast<uint32_t>(block.size()));
  parcel.write(block.data(), block.size());
  return parcel;
}

// Codes 3, 8 and 9: a context descriptor and one more word.
inline Parcel fdPairRequest(int32_t fd, int32_t second) {
  Parcel parcel;
  parcel.writeInt32(fd);
  parcel.writeInt32(second);
  return parcel;
}

// An argument block: a header record followed by two parameters.
template <typename Header>
struct ArgBlock {
  Header header{};
  tee_ioctl_param params[2]{};
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(sizeof(Header) + sizeof(params));
    memcpy(out.data(), &header, sizeof(Header));
    memcpy(out.data() + sizeof(Header), params, sizeof(params));
    return out;
  }
  void read(const std::vector<uint8_t>& in) {
    if (in.size() < sizeof(Header) + sizeof(params)) return;
    memcpy(&header, in.data(), sizeof(Header));
    memcpy(params, in.data() + sizeof(Header), sizeof(params));
  }
};

}  // namespace capi_client
