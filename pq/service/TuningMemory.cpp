// The tuning shared-memory block: obtaining it, publishing the tuning
// properties in it, and the tuning-field requests of clients.
#define LOG_TAG "PQ"
#include <android/hidl/allocator/1.0/IAllocator.h>
#include <cutils/properties.h>
#include <hidlmemory/mapping.h>
#include <log/log.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

using ::android::hidl::allocator::V1_0::IAllocator;

namespace {

// Every refusal in this file returns this code: an unknown module, a field the buffer rejects, or
// module 0 with a non-zero field or value. The HIDL wrappers below turn any non-zero code into
// UNAVAILABLE, so clients never see which refusal it was.
constexpr int kEOVERFLOW = -75;

// The tuning properties published into the block at start, in order.
struct TuningProperty {
  const char* name;  // null: no property, the field takes `def` as a number
  // Parsed with atoi, so "536805376" gives that int and text that is not a number gives 0.
  const char* def;
  // The tuning field that receives the parsed value; for a named entry, m_propertyMap also maps
  // the property name to this field.
  ASHMEM_ENUM field;
  const char* label;  // in the log line "[PQ_SERVICE] <label>[value]"
};
// initPQProperty walks these entries in this order. The one nameless entry (EXTERNAL_PANEL_NITS,
// 300) is written to the block but never enters m_propertyMap, so no property stands behind it.
const TuningProperty kTuningProperties[] = {
    {"vendor.debug.pq.shp.en", "2", SHP_ENABLE, "PQ_DBG_SHP_EN_STR"},
    {"vendor.debug.pq.dshp.en", "2", DSHP_ENABLE, "PQ_DBG_DSHP_EN_STR"},
    {"persist.vendor.sys.pq.mdp.color.idx", "0", MDP_COLOR_ENABLE, "PQ_MDP_COLOR_EN_STR"},
    {"persist.vendor.sys.pq.adl.idx", "0", ADL_ENABLE, "PQ_ADL_PROPERTY_STR"},
    {"persist.vendor.sys.pq.iso.shp.en", "2", ISO_SHP_ENABLE, "PQ_ISO_SHP_EN_STR"},
    {"persist.vendor.sys.pq.ultrares.en", "2", ULTRARES_ENABLE, "PQ_ULTRARES_EN_STR"},
    {"persist.vendor.sys.pq.mdp.color.dbg", "1", MDP_COLOR_DEBUG, "PQ_MDP_COLOR_DBG_EN_STR"},
    {"persist.vendor.sys.pq.hdr.en", "1", HDR_VIDEO_ENABLE, "HDR_VIDEO_ENABLE"},
    {"vendor.debug.pq.adl.dbg", "0", DC_DEBUG, "DC_DEBUG_FLAG"},
    {"vendor.debug.pq.hdr.dbg", "0", HDR_DEBUG, "HDR_DEBUG_FLAG"},
    {nullptr, "300", EXTERNAL_PANEL_NITS, "PANEL_NITS"},
    {"vendor.debug.pq.hdrdriver.dbg", "0", HDR_DRIVER_DEBUG, "HDR_DRIVER_DEBUG_FLAG"},
    {"persist.vendor.sys.pq.mdp.ccorr.en", "2", MDP_CCORR_DEBUG, "MDP_CCORR_DEBUG_FLAG"},
    {"persist.vendor.sys.pq.mdp.dre.en", "2", MDP_DRE_ENABLE, "MDP_DRE_ENABLE"},
    {"vendor.debug.pq.dre.dbg", "0", MDP_DRE_DEBUG, "MDP_DRE_DEBUG_FLAG"},
    {"vendor.debug.pq.acaltm.dbg", "0", ADAPTIVE_CALTM_DEBUG, "ADAPTIVE_CALTM_DEBUG_FLAG"},
    {"vendor.debug.pq.dredriver.dbg", "0", MDP_DREDRIVER_DEBUG, "MDP_DREDRIVER_DEBUG_FLAG"},
    {"vendor.debug.pq.dre.demowin.x", "536805376", MDP_DRE_DEMOWIN_X, "MDP_DRE_DEMOWIN_X_FLAG"},
    {"vendor.debug.pq.dredriver.blk", "0", MDP_DREDRIVER_BLK, "MDP_DREDRIVER_BLK_FLAG"},
    {"vendor.debug.pq.dre.isp.tuning", "0", MDP_DRE_ISP_TUNING, "MDP_DRE_ISPTUNING_FLAG"},
    {"vendor.debug.pq.cz.isp.tuning", "0", MDP_CZ_ISP_TUNING, "MDP_CZ_ISPTUNING_FLAG"},
};

// Client modules backed by a tuning buffer of the block.
struct ModuleBuffer {
  int module;
  // Every entry holds a non-zero buffer, because bufferOfModule uses 0 for a missing module and
  // its callers test the result as a bool.
  ProxyTuningBuffer buffer;
};
// Module 0 must stay out of this table, because the buffer lookup runs first in
// setTuningField_impl and would hide the module-0 event switch.
const ModuleBuffer kModuleBuffers[] = {
    {0x110, 3},  {0x111, 1},  {0x112, 2},  {0x120, 6},  {0x121, 4},  {0x122, 5},  {0x130, 9},  {0x131, 7},
    {0x132, 8},  {0x140, 15}, {0x141, 13}, {0x142, 14}, {0x150, 12}, {0x151, 10}, {0x152, 11}, {0x160, 18},
    {0x161, 16}, {0x162, 17}, {0x170, 21}, {0x171, 19}, {0x172, 20}, {0x3, 22},   {0x4, 23},   {0x7, 24},
};

// 0: no buffer for the module.
ProxyTuningBuffer bufferOfModule(int module) {
  auto it = std::find_if(std::begin(kModuleBuffers), std::end(kModuleBuffers),
                         [module](const ModuleBuffer& m) { return m.module == module; });
  // For example, 0x121 gives buffer 4 and 0x999 gives 0.
  return it == std::end(kModuleBuffers) ? 0 : it->buffer;
}

}  // namespace

// Once a block is mapped, later calls return true without allocating again; the size passed then
// is ignored.
bool PictureQuality::initAshmem(unsigned size) {
  if (m_ashmemReady) return true;
  sp<IAllocator> allocator = IAllocator::getService("ashmem");
  if (allocator == nullptr) {
    ALOGE("[PQ_SERVICE] failed to get IAllocator HW service");
    return false;
  }
  // The HIDL callback runs before allocate returns, so the flag read at the end reflects it. If
  // allocation or mapping fails, the flag stays false, the call returns false, and a later call
  // tries again.
  allocator->allocate(size, [this](bool success, const hidl_memory& memory) {
    if (!success) return;
    sp<::android::hidl::memory::V1_0::IMemory> mapped = ::android::hardware::mapMemory(memory);
    if (mapped == nullptr) return;
    // Kept so that getAshmem hands clients the same block the proxy maps here.
    m_hidlMemory = memory;
    m_AshmemProxy->initMapMemory(mapped);
    // Set last, once both the handle and the mapping are in place.
    m_ashmemReady = true;
    ALOGD("[PQ_SERVICE] Get HIDL memory success.");
  });
  return m_ashmemReady;
}

// Writes one tuning field per table entry, in table order, and registers each named property in
// m_propertyMap so it can later be found by name.
void PictureQuality::initPQProperty() {
  for (const TuningProperty& p : kTuningProperties) {
    int value;
    if (p.name) {
      m_propertyMap[p.name] = p.field;
      char text[PROPERTY_VALUE_MAX];
      property_get(p.name, text, p.def);
      // Writing the text back sets the property even when it was unset, so later reads see the
      // default.
      property_set(p.name, text);
      // atoi reads only decimal: "0x10" gives 0, and so does text that is not a number.
      value = atoi(text);
    } else {
      value = atoi(p.def);
    }
    m_AshmemProxy->setTuningField(p.field, value);
    ALOGD("[PQ_SERVICE] %s[%d]\n", p.label, value);
  }
}

// Routes are tried in order: a module with a tuning buffer writes into that buffer for the current
// scenario; module 0 with field 0 and value 0 switches PQ events on; a module that
// engineTuningModule accepts goes to setEngineTuningField; anything else gets kEOVERFLOW. Returns
// 0 on success.
int PictureQuality::setTuningField_impl(int module, int field, int value) {
  ALOGD("[PQ_SERVICE] PQService : write module 0x%x, field 0x%x = 0x%x\n", module, field, value);
  if (ProxyTuningBuffer buffer = bufferOfModule(module)) {
    int scenario;
    {
      // Only the scenario read is under m_lock; the buffer write below runs without it.
      PQLock lock(&m_lock);
      scenario = m_PQScenario;
    }
    // The proxy reports success as 1; any other result becomes kEOVERFLOW.
    return m_AshmemProxy->setPQValueToAshmem(buffer, field, value, scenario) == 1 ? 0 : kEOVERFLOW;
  }
  if (module == 0) {
    // Module 0 accepts only the pair 0/0; for example, field 1 or value 5 is refused.
    if (field != 0 || value != 0) return kEOVERFLOW;
    PQLock lock(&m_lock);
    enablePQEvent(true);
    return 0;
  }
  if (engineTuningModule(module)) return setEngineTuningField(module, field, value);
  return kEOVERFLOW;
}

// On the buffer and unknown-module failures, *value is zeroed; for engine modules, both the code
// and the value come from getEngineTuningField.
int PictureQuality::getTuningField_impl(int module, int field, int* value) {
  if (ProxyTuningBuffer buffer = bufferOfModule(module)) {
    // Unlike the write, this read passes no scenario and takes no lock.
    if (m_AshmemProxy->getPQValueFromAshmem(buffer, field, value) == 1) {
      ALOGD("[PQ_SERVICE] PQService : read module 0x%x, field 0x%x = 0x%x\n", module, field, *value);
      return 0;
    }
    *value = 0;
    return kEOVERFLOW;
  }
  if (engineTuningModule(module)) return getEngineTuningField(module, field, value);
  *value = 0;
  return kEOVERFLOW;
}

Return<Result> PictureQuality::setTuningField(int32_t pqModule, int32_t field, int32_t value) {
  return setTuningField_impl(pqModule, field, value) == 0 ? Result::OK : Result::UNAVAILABLE;
}

// The callback gets the value even on failure, and the buffer and unknown-module paths make it 0.
Return<void> PictureQuality::getTuningField(int32_t pqModule, int32_t field, getTuningField_cb _hidl_cb) {
  int value = 0;
  int ret = getTuningField_impl(pqModule, field, &value);
  _hidl_cb(ret == 0 ? Result::OK : Result::UNAVAILABLE, value);
  return ::android::hardware::Void();
}

// Until initAshmem succeeds, clients get UNAVAILABLE together with an empty hidl_memory.
Return<void> PictureQuality::getAshmem(getAshmem_cb _hidl_cb) {
  // The memory is set once, before the ready flag.
  if (m_ashmemReady) {
    _hidl_cb(Result::OK, m_hidlMemory);
  } else {
    _hidl_cb(Result::UNAVAILABLE, hidl_memory());
  }
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setTDSHPFlag(int32_t flag) {
  // The write and the read-back for the log happen under the same lock, so the logged value is the
  // one just written unless the proxy changed it.
  PQLock lock(&m_lock);
  if (m_AshmemProxy->setTuningField(TDSHP_FLAG, flag) != 0) {
    ALOGE("[PQ_SERVICE] setTDSHPFlag : m_AshmemProxy->setTuningField() failed\n");
    return Result::ACCESS_FAILED;
  }
  int value = 0;
  m_AshmemProxy->getTuningField(TDSHP_FLAG, &value);
  ALOGD("[PQ_CMD] setTuningFlag[%x]\n", value);
  return Result::OK;
}

Return<void> PictureQuality::getTDSHPFlag(getTDSHPFlag_cb _hidl_cb) {
  PQLock lock(&m_lock);
  int value = 0;
  if (m_AshmemProxy->getTuningField(TDSHP_FLAG, &value) != 0) {
    ALOGE("[PQ_SERVICE] getTDSHPFlag : m_AshmemProxy->getTuningField() failed\n");
    _hidl_cb(Result::ACCESS_FAILED, 0);
    return ::android::hardware::Void();
  }
  ALOGD("[PQ_SERVICE] getTuningFlag[%x]", value);
  _hidl_cb(Result::OK, value);
  return ::android::hardware::Void();
}

// A failed write is reported here as INVALID_ARGUMENTS, while the getters report ACCESS_FAILED.
Return<Result> PictureQuality::setExternalPanelNits(uint32_t externalPanelNits) {
  PQLock lock(&m_lock);
  // The cast wraps values above INT_MAX: 3000000000 is stored as -1294967296.
  if (m_AshmemProxy->setTuningField(EXTERNAL_PANEL_NITS, static_cast<int>(externalPanelNits)) != 0) {
    ALOGE("[PQ_SERVICE] setExternalPanelNits : m_AshmemProxy->setTuningField() failed\n");
    return Result::INVALID_ARGUMENTS;
  }
  ALOGD("[PQService] setExternalPanelNits[%d]", externalPanelNits);
  return Result::OK;
}

Return<void> PictureQuality::getExternalPanelNits(getExternalPanelNits_cb _hidl_cb) {
  PQLock lock(&m_lock);
  int value = 0;
  if (m_AshmemProxy->getTuningField(EXTERNAL_PANEL_NITS, &value) != 0) {
    ALOGE("[PQ_SERVICE] getExternalPanelNits : m_AshmemProxy->getTuningField() failed\n");
    _hidl_cb(Result::ACCESS_FAILED, 0);
    return ::android::hardware::Void();
  }
  // A negative stored value is returned as 0, so the 3000000000 example reads back as 0, while the
  // log line shows the raw int.
  _hidl_cb(Result::OK, static_cast<uint32_t>(std::max(value, 0)));
  ALOGD("[PQService] getExternalPanelNits[%d]", value);
  return ::android::hardware::Void();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
