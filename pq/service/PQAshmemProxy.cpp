// The tuning block's word accessors: each single access is bracketed by the
// memory's update/read and commit calls.
#define LOG_TAG "PQProxy"
#include "PQAshmemProxy.h"

#include <log/log.h>
#include <string.h>

using android::hidl::memory::V1_0::IMemory;

// Starts unmapped: isValid refuses every index until initMapMemory publishes a base.
PQAshmemProxy::PQAshmemProxy() : mAshmemBase(nullptr), mInitialized(false) {}

void PQAshmemProxy::initMapMemory(const android::sp<IMemory>& memory) {
  // A second call is ignored, and a null memory leaves the proxy unmapped, so a later call may
  // still map it.
  if (mInitialized || memory == nullptr) return;
  mMemory = memory;
  void* base = memory->getPointer();
  uint64_t size = memory->getSize();
  memory->update();
  // The whole block is zeroed between update and commit, so every mode, sync and data word starts
  // at 0.
  memset(base, 0, size);
  memory->commit();
  mInitialized = true;
  // Stored last with release ordering, so a reader that acquires a non-null base also sees the
  // zeroed block.
  mAshmemBase.store(static_cast<uint32_t*>(base), std::memory_order_release);
}

bool PQAshmemProxy::isValid(int index) const {
  uint32_t* base = mAshmemBase.load(std::memory_order_acquire);
  if (base == nullptr || reinterpret_cast<uintptr_t>(base) == UINTPTR_MAX) {
    ALOGD("[PQ_Proxy] PQAshmemProxy : Ashmem is not ready\n");
    return false;
  }
  // The unsigned cast turns a negative index into a huge one, so -1 is refused by the same check
  // as an index past the end.
  if (static_cast<unsigned>(index) > static_cast<unsigned>(PQ_ASHMEM_LAST_INDEX)) {
    ALOGD("[PQ_Proxy] PQAshmemProxy : offset (0x%08x) is invalid\n", static_cast<unsigned>(index) * 4u);
    return false;
  }
  return true;
}

int PQAshmemProxy::setTuningField(int index, int value) {
  if (!isValid(index)) return -1;
  mMemory->update();
  // Each word is stored on its own, bracketed by update and commit; the log shows the byte offset,
  // e.g. index 14 as 0x00000038.
  __atomic_store_n(&mAshmemBase.load(std::memory_order_acquire)[index], static_cast<uint32_t>(value),
                   __ATOMIC_RELAXED);
  mMemory->commit();
  ALOGD("[PQ_Proxy] PQAshmemProxy : set offset 0x%08x = 0x%08x\n", index * 4, value);
  return 0;
}

int PQAshmemProxy::getTuningField(int index, int* value) {
  if (!isValid(index)) return -1;
  mMemory->read();
  int v = static_cast<int>(
      __atomic_load_n(&mAshmemBase.load(std::memory_order_acquire)[index], __ATOMIC_RELAXED));
  mMemory->commit();
  // `value` may be null; the word is still read and logged.
  if (value) *value = v;
  ALOGD("[PQ_Proxy] PQAshmemProxy : get offset 0x%08x = 0x%08x\n", index * 4, v);
  return 0;
}

bool PQAshmemProxy::isOverwritten(int base) {
  int mode = 0;
  // Mode word 2 means a tool overwrites this buffer; the answer is also false when the block is
  // unmapped.
  return isValid(base + modeOffset) && getTuningField(base + modeOffset, &mode) == 0 && mode == 2;
}

bool PQAshmemProxy::isReading(int base) {
  int mode = 0;
  return isValid(base + modeOffset) && getTuningField(base + modeOffset, &mode) == 0 && mode == 1;
}

int PQAshmemProxy::pushToMDP(int base) {
  // Only the sync word is checked; the sync-ok word sits one below it, so it is in range whenever
  // the sync word is.
  if (!isValid(base + syncOffset)) return -1;
  setTuningField(base + syncOffset, 1);
  setTuningField(base + syncOkOffset, 0);
  ALOGD("[PQ_Proxy] PQAshmemProxy : sync offset (0x%08x) is 1\n", (base + syncOffset) * 4);
  ALOGD("[PQ_Proxy] PQAshmemProxy : sync ok offset (0x%08x) is 0\n", (base + syncOkOffset) * 4);
  return 0;
}

int PQAshmemProxy::pullFromMDP(int base, int scenario) {
  if (!isValid(base + modeOffset)) return -1;
  setTuningField(base + modeOffset, 1);
  setTuningField(base + prepareOffset, 1);
  // Scenario 2 leaves the ready word as it was; any other scenario clears it, so a later sync read
  // sees 0 until it is set again.
  if (scenario != 2) setTuningField(base + readyOffset, 0);
  ALOGD("[PQ_Proxy] PQAshmemProxy : Tunning offset (0x%08x) is reading mode\n", (base + modeOffset) * 4);
  ALOGD("[PQ_Proxy] PQAshmemProxy : prepare offset (0x%08x) is 1\n", (base + prepareOffset) * 4);
  ALOGD("[PQ_Proxy] PQAshmemProxy : ready offset (0x%08x) is 0\n", (base + readyOffset) * 4);
  return 0;
}

namespace {

// A data field: a byte offset within the buffer's data words, in steps of 4.
bool dataField(int field) { return field >= 0 && field <= PQ_TUNING_LAST_FIELD && field % 4 == 0; }

}  // namespace

int PQAshmemProxy::setPQValueToAshmem(ProxyTuningBuffer buffer, int field, int value, int scenario) {
  // Buffer 0 holds the global fields, so only 1..24 are taken; e.g. buffer 3 has base 1536 and its
  // mode word at 2047.
  if (buffer < 1 || buffer >= PQ_TUNING_BUFFER_COUNT) return 0;
  const int base = PQ_TUNING_BUFFER_WORDS * buffer;
  if (field == PQ_TUNING_MODE_FIELD) {
    // The values 0, 2 and 3 are stored as they are; 1 goes through pullFromMDP, which also raises
    // prepare; any other value is refused with 0.
    if (value == 0 || value == 2 || value == 3) {
      setTuningField(base + modeOffset, value);
    } else if (value == 1) {
      pullFromMDP(base, scenario);
    } else {
      return 0;
    }
    ALOGD("[PQ_Proxy] PQAshmemProxy : change tuning mode to %d\n", value);
    return 1;
  }
  // A sync request with any other value falls through to the data check below, which refuses it
  // since 0xFFFE lies past the last data field.
  if (field == PQ_TUNING_SYNC_FIELD && value == 0) {
    pushToMDP(base);
    return 1;
  }
  // Data fields reach words 0..506 of the buffer (byte 2024 / 4), so they never land on the
  // control words at 507..511.
  if (!dataField(field)) return 0;
  if (!isOverwritten(base)) {
    ALOGD("[PQ_Proxy] PQAshmemProxy : not overwritten mode\n");
    return 0;
  }
  // Byte offset to word index: field 8 writes word base + 2.
  setTuningField(base + field / 4, value);
  return 1;
}

int PQAshmemProxy::getPQValueFromAshmem(ProxyTuningBuffer buffer, int field, int* value) {
  if (buffer < 1 || buffer >= PQ_TUNING_BUFFER_COUNT) return 0;
  const int base = PQ_TUNING_BUFFER_WORDS * buffer;
  int index;
  if (field == PQ_TUNING_SYNC_FIELD) {
    // In overwrite mode the sync field answers the sync-ok word; in reading mode it answers the
    // ready word.
    if (isOverwritten(base)) {
      index = base + syncOkOffset;
    } else if (isReading(base)) {
      index = base + readyOffset;
    } else {
      ALOGD("[PQ_Proxy] PQAshmemProxy : sync buffer error due to incorrect mode\n");
      return 0;
    }
  } else if (field == PQ_TUNING_MODE_FIELD) {
    index = base + modeOffset;
  } else if (dataField(field)) {
    index = base + field / 4;
  } else {
    return 0;
  }
  // A read of a block that is not mapped yet is refused, not answered with a
  // value that was never read.
  return getTuningField(index, value) == 0 ? 1 : 0;
}

int PQAshmemProxy::copyToArea(ProxyCustBuffer area, int offset, const void* source, int words) {
  uint32_t* base = mAshmemBase.load(std::memory_order_acquire);
  if (base == nullptr || reinterpret_cast<uintptr_t>(base) == UINTPTR_MAX) {
    ALOGD("[PQ_Proxy] PQAshmemProxy : Ashmem is not ready\n");
    return -1;
  }
  if (static_cast<unsigned>(offset) >= static_cast<unsigned>(PQ_CUST_AREA_WORDS)) {
    ALOGD("[PQ_Proxy] PQAshmemProxy : offset (0x%08x) is invalid\n", static_cast<unsigned>(offset) * 4u);
    return -1;
  }
  if (words < 0 || offset + words >= PQ_CUST_AREA_WORDS || area < PROXY_RSZ_CUST || area > PROXY_COLOR_CUST ||
      source == nullptr) {
    ALOGD("[PQ_Proxy] PQAshmemProxy : size (0x%08x) is invalid\n", static_cast<unsigned>(words) * 4u);
    return -1;
  }
  // Byte position of the copy: e.g. area 2, offset 10 gives 51200 + (8192 + 10) * 4 = 84008.
  const int byte = PQ_CUST_AREA_FIRST_BYTE + (PQ_CUST_AREA_WORDS * area + offset) * 4;
  memcpy(reinterpret_cast<uint8_t*>(base) + byte, source, static_cast<size_t>(words) * 4);
  ALOGD("[PQ_Proxy] PQAshmemProxy : set array proxyNum:%d offset:0x%08x size:%d\n", area, byte, words);
  return 0;
}
