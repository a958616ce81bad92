// Accessor of the tuning shared-memory block the service shares with the
// display engines and tuning tools. Word indices are absolute in the block.
#pragma once

#include <android/hidl/memory/1.0/IMemory.h>

#include <atomic>
#include <cstdint>

// Global tuning fields of the block (word indices).
enum ASHMEM_ENUM {
  TDSHP_FLAG = 0,
  SHP_ENABLE = 2,
  DSHP_ENABLE = 3,
  MDP_COLOR_ENABLE = 4,
  ADL_ENABLE = 5,
  ISO_SHP_ENABLE = 6,
  ULTRARES_ENABLE = 7,
  MDP_COLOR_DEBUG = 8,
  HDR_VIDEO_ENABLE = 9,
  DC_DEBUG = 10,
  HDR_DEBUG = 11,
  EXTERNAL_PANEL_NITS = 12,
  HDR_DRIVER_DEBUG = 13,
  PQ_PARAM_CHANGE = 14,
  MDP_CCORR_DEBUG = 15,
  MDP_DRE_ENABLE = 16,
  MDP_DRE_DEBUG = 17,
  ADAPTIVE_CALTM_DEBUG = 18,
  MDP_DREDRIVER_DEBUG = 19,
  MDP_DRE_DEMOWIN_X = 20,
  MDP_DREDRIVER_BLK = 21,
  MDP_DRE_ISP_TUNING = 22,
  MDP_CZ_ISP_TUNING = 23,
};

// Tuning buffers 1..24 of 512 words each; buffer 0 holds the global fields.
typedef int ProxyTuningBuffer;
constexpr int PQ_TUNING_BUFFER_WORDS = 512;
constexpr int PQ_TUNING_BUFFER_COUNT = 25;
// Requests on a buffer's mode word and its sync handshake.
constexpr int PQ_TUNING_MODE_FIELD = 0xFFFF;
constexpr int PQ_TUNING_SYNC_FIELD = 0xFFFE;
// The last data byte offset a tool may address in a buffer.
constexpr int PQ_TUNING_LAST_FIELD = 2027;

// The table areas after the tuning buffers, 4096 words each.
enum ProxyCustBuffer {
  PROXY_RSZ_CUST = 0,
  PROXY_DS_CUST = 1,
  PROXY_DC_CUST = 2,
  PROXY_TDSHP_CUST = 4,
  PROXY_COLOR_CUST = 5,
};
constexpr int PQ_CUST_AREA_WORDS = 4096;
constexpr int PQ_CUST_AREA_FIRST_BYTE = 51200;

// 149504 bytes: 25 tuning buffers of 512 words, then six table areas of 4096.
constexpr unsigned PQ_ASHMEM_SIZE = 0x24800;
constexpr int PQ_ASHMEM_LAST_INDEX = 12800;
static_assert(PQ_ASHMEM_SIZE == 51200 + 6 * 4096 * 4, "tuning block layout");

class PQAshmemProxy {
 public:
  PQAshmemProxy();
  // Keeps the mapping and zeroes the block, once.
  void initMapMemory(const android::sp<android::hidl::memory::V1_0::IMemory>& memory);
  bool isValid(int index) const;
  int setTuningField(int index, int value);
  int getTuningField(int index, int* value);
  bool isOverwritten(int base);
  bool isReading(int base);
  int pushToMDP(int base);
  int pullFromMDP(int base, int scenario);
  // A tool's request on tuning buffer `buffer`: 1 done, 0 refused.
  int setPQValueToAshmem(ProxyTuningBuffer buffer, int field, int value, int scenario);
  int getPQValueFromAshmem(ProxyTuningBuffer buffer, int field, int* value);
  // Copies `words` 32-bit words of any table record to word `offset` of a
  // table area: 0, or -1 when the block is not mapped or the range leaves the
  // area.
  template <typename T>
  int setTuningArray(ProxyCustBuffer area, int offset, const T* source, int words) {
    return copyToArea(area, offset, source, words);
  }

  const int modeOffset = 511;
  const int syncOffset = 510;
  const int syncOkOffset = 509;
  const int prepareOffset = 508;
  const int readyOffset = 507;

 private:
  int copyToArea(ProxyCustBuffer area, int offset, const void* source, int words);

  // Published once mapped; the words are shared with other processes and
  // accessed one at a time with atomic loads and stores.
  std::atomic<uint32_t*> mAshmemBase;
  android::sp<android::hidl::memory::V1_0::IMemory> mMemory;
  bool mInitialized;
};
