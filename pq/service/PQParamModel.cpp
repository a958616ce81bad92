// The parameter model: built-in and customised tables, picture modes,
// scenarios, strength scaling and the index getters.
#define LOG_TAG "PQ"
#include <cutils/properties.h>
#include <log/log.h>
#include <stdio.h>
#include <string.h>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

const DISP_PQ_PARAM kBuiltInTable[PQ_PARAM_TABLE_SIZE] = {
    {2, 4, 0, {9, 9, 12, 12}, {0, 6, 10, 10}, 4, 4, 0},
    {3, 4, 0, {9, 9, 12, 12}, {0, 6, 12, 12}, 4, 4, 0},
    {2, 4, 0, {9, 9, 12, 12}, {0, 6, 10, 10}, 4, 4, 0},
    {2, 9, 0, {9, 9, 12, 12}, {16, 16, 16, 16}, 4, 4, 0},
    {3, 9, 0, {9, 9, 12, 12}, {16, 16, 18, 18}, 4, 4, 0},
    {2, 4, 0, {9, 9, 12, 12}, {0, 6, 10, 10}, 4, 4, 0},
    {2, 9, 0, {9, 9, 12, 12}, {16, 16, 16, 16}, 4, 4, 0},
};
// Percentages chosen by getPQStrengthRatio: element 0 for scenario 2 and unknown scenarios,
// element 1 for scenarios 1 and 4, element 2 for 3 and 5.
const int kBuiltInRatios[PQ_STRENGTH_RATIOS] = {80, 100, 20};

// Copies a customisation symbol of `size` bytes; false when it is absent.
bool copySymbol(const char* name, void* dst, size_t size) {
  // Exactly `size` bytes are copied, so the symbol must be at least that large; when it is absent,
  // `dst` is untouched.
  const void* src = CustParameters::getSymbol(name);
  if (src == nullptr) return false;
  memcpy(dst, src, size);
  return true;
}

// Reads an index property with its default, logs it and stores it.
void readIndexProperty(const char* name, const char* def, const char* label, uint32_t* field) {
  char value[PROPERTY_VALUE_MAX];
  property_get(name, value, def);
  *field = static_cast<uint32_t>(atoi(value));
  ALOGD("[PQ_SERVICE] property get... %s[%d]", label, *field);
}

void writeIndexProperty(const char* name, int level) {
  char value[PROPERTY_VALUE_MAX];
  // The value carries a trailing newline; atoi stops at it, so readIndexProperty reads back the
  // bare number.
  snprintf(value, sizeof value, "%d\n", level);
  property_set(name, value);
}

// One settable field of the parameter record (setPQIndex's index).
struct LevelField {
  const char* name;  // in the log lines
  // Exactly one of `field` and `array` is set; a non-null `array` selects element `arrayIndex` of
  // hueAdj or satAdj.
  uint32_t DISP_PQ_PARAM::*field;
  int arrayIndex;  // -1: a plain field, else the element of hueAdj/satAdj
  uint32_t (DISP_PQ_PARAM::*array)[4];
  // Inclusive upper bound of the level.
  uint32_t max;
  // Null when the level is not persisted.
  const char* property;
};

// Indexed by setPQIndex's `index` from 0 to 10; entries 3..8 address elements 1..3 of the hue and
// saturation arrays, so element 0 is never set here.
const LevelField kLevelFields[] = {
    {"SET_PQ_SHP_GAIN", &DISP_PQ_PARAM::shpGain, -1, nullptr, 11, "persist.vendor.sys.pq.shp.idx"},
    {"SET_PQ_SAT_GAIN", &DISP_PQ_PARAM::satGain, -1, nullptr, 9, "persist.vendor.sys.pq.gsatidx"},
    {"SET_PQ_LUMA_ADJ", &DISP_PQ_PARAM::partialY, -1, nullptr, 9, nullptr},
    {"SET_PQ_HUE_ADJ_SKIN", nullptr, 1, &DISP_PQ_PARAM::hueAdj, 18, nullptr},
    {"SET_PQ_HUE_ADJ_GRASS", nullptr, 2, &DISP_PQ_PARAM::hueAdj, 18, nullptr},
    {"SET_PQ_HUE_ADJ_SKY", nullptr, 3, &DISP_PQ_PARAM::hueAdj, 18, nullptr},
    {"SET_PQ_SAT_ADJ_SKIN", nullptr, 1, &DISP_PQ_PARAM::satAdj, 18, nullptr},
    {"SET_PQ_SAT_ADJ_GRASS", nullptr, 2, &DISP_PQ_PARAM::satAdj, 18, nullptr},
    {"SET_PQ_SAT_ADJ_SKY", nullptr, 3, &DISP_PQ_PARAM::satAdj, 18, nullptr},
    {"SET_PQ_CONTRAST", &DISP_PQ_PARAM::contrast, -1, nullptr, 9, "persist.vendor.sys.pq.contrastidx"},
    {"SET_PQ_BRIGHTNESS", &DISP_PQ_PARAM::brightness, -1, nullptr, 9, "persist.vendor.sys.pq.brightidx"},
};

// The four index getters differ in their messages and in whether the user
// mode is scaled by the scenario's strength.
struct IndexGetter {
  const char* name;
  bool mapped;  // scaled user mode, and the first line only when "PQ" is verbose
};
const IndexGetter kMappedColor = {"getMappedColorIndex", true};
const IndexGetter kMappedTDSHP = {"getMappedTDSHPIndex", true};
const IndexGetter kColor = {"getColorIndex", false};
const IndexGetter kTDSHP = {"getTDSHPIndex", false};

}  // namespace

// A field-by-field copy into the HIDL record, so the two layouts need not match in memory.
dispPQIndexParams toIndexParams(const DISP_PQ_PARAM& p) {
  dispPQIndexParams out;
  out.shpGain = p.shpGain;
  out.satGain = p.satGain;
  out.partialY = p.partialY;
  for (int i = 0; i < 4; i++) {
    out.hueAdj[i] = p.hueAdj[i];
    out.satAdj[i] = p.satAdj[i];
  }
  out.contrast = p.contrast;
  out.brightness = p.brightness;
  out.ccorrIndex = p.ccorrIndex;
  return out;
}

// E.g. scenario 2 picks slot 0, so vivid mode reads m_pqparamTable[3] and standard mode reads
// m_pqparamTable[0].
int scenarioSlot(int scenario) {
  switch (scenario) {
    case 1:
    case 4:
      return 1;
    case 3:
    case 5:
      return 2;
    default:
      return 0;  // 2 and every other scenario
  }
}

void PictureQuality::initDefaultPQParam() {
  memcpy(m_strengthRatio, kBuiltInRatios, sizeof m_strengthRatio);
  memcpy(m_pqparamTable, kBuiltInTable, sizeof m_pqparamTable);
  // The views point into m_pqparamTable, so a later loadPqparamTable or setPQIndex write is seen
  // through them without rebuilding the views.
  m_pqparamStandard.reset(new PQParamSet{&m_pqparamTable[0], PQ_PIC_MODE_STANDARD});
  m_pqparamVivid.reset(new PQParamSet{&m_pqparamTable[3], PQ_PIC_MODE_VIVID});
  m_pqparamUser.reset(new PQParamSet{&m_pqparamTable[6], PQ_PIC_MODE_USER_DEF});
}

int PictureQuality::loadPqparamMappingCoefficient() {
  // When the symbol is absent, the built-in ratios from initDefaultPQParam stay in force.
  if (copySymbol("pqparam_mapping", m_strengthRatio, sizeof m_strengthRatio)) return 1;
  ALOGD("[PQ_SERVICE] pqparam_mapping is not found in libpqcustom.so\n");
  return 0;
}

int PictureQuality::loadPqparamTable() {
  // Overwrites all seven entries in place; the views keep pointing at the new contents.
  if (copySymbol("pqparam_table", m_pqparamTable, sizeof m_pqparamTable)) return 1;
  ALOGD("[PQ_SERVICE] pqparam_table is not found in libpqcustom.so\n");
  return 0;
}

int PictureQuality::loadPqindexTable() {
  if (copySymbol("primary_pqindex", &m_pqindex, sizeof m_pqindex)) return 1;
  ALOGD("[PQ_SERVICE] pqindex is not found in libpqcustom.so\n");
  return 0;
}

void PictureQuality::calcPQStrength(DISP_PQ_PARAM* out, const DISP_PQ_PARAM* in, int ratio) {
  *out = *in;
  const uint32_t r = static_cast<uint32_t>(ratio);
  // Seven fields are scaled by `ratio` percent with truncation: satGain 9 at ratio 80 gives 720 /
  // 100 = 7, and at 100 the entry is unchanged.
  for (uint32_t* f : {&out->shpGain, &out->satGain, &out->satAdj[1], &out->satAdj[2], &out->satAdj[3],
                      &out->contrast, &out->brightness}) {
    *f = (*f * r) / 100u;
  }
}

int PictureQuality::getPQStrengthRatio(int scenario) {
  switch (scenario) {
    case 1:
    case 4:
      return m_strengthRatio[1];
    case 2:
      return m_strengthRatio[0];
    case 3:
    case 5:
      return m_strengthRatio[2];
    default:
      // Unknown scenarios, 0 among them, are logged and fall back to element 0, the same as
      // scenario 2.
      ALOGD("[PQ_SERVICE] invalid scenario %d\n", scenario);
      return m_strengthRatio[0];
  }
}

void PictureQuality::getUserModePQParam() {
  // Only these four fields of entry 6 come from properties; the others keep what the table holds.
  // Defaults are 2 for sharpness and 4 for the rest.
  DISP_PQ_PARAM* user = &m_pqparamTable[6];
  readIndexProperty("persist.vendor.sys.pq.shp.idx", "2", "tdshp",
                    &user->shpGain);
  readIndexProperty("persist.vendor.sys.pq.gsatidx", "4", "gsat",
                    &user->satGain);
  readIndexProperty("persist.vendor.sys.pq.contrastidx", "4",
                    "contrast", &user->contrast);
  readIndexProperty("persist.vendor.sys.pq.brightidx", "4",
                    "pic bright", &user->brightness);
}

void PictureQuality::setPQParamlevel(DISP_PQ_PARAM* param, int index, int level) {
  // An out-of-range index is logged and ignored; nothing is written.
  if (index < 0 || static_cast<size_t>(index) >= sizeof kLevelFields / sizeof kLevelFields[0]) {
    ALOGD("[PQ_SERVICE] setPQIndex default case...\n");
    return;
  }
  const LevelField& f = kLevelFields[index];
  // The unsigned cast makes a negative level fail the same check; e.g. hue level 19 is refused and
  // 18 accepted.
  if (static_cast<uint32_t>(level) > f.max) {
    ALOGE("[PQ_SERVICE] setPQIndex %s out of range...[%d]\n", f.name, level);
    return;
  }
  uint32_t* target = f.array ? &(param->*f.array)[f.arrayIndex] : &(param->*f.field);
  *target = static_cast<uint32_t>(level);
  // Example: index 0 with level 5 sets shpGain to 5 and persists "5\n" to the sharpness property;
  // index 3 sets hueAdj[1] and persists nothing.
  if (f.property) writeIndexProperty(f.property, level);
  ALOGD("[PQ_SERVICE] setPQIndex %s...[%d]\n", f.name, level);
}

bool PictureQuality::isStandardPictureMode(int mode, int scenario) const {
  // A scenario of 3 or more never matches, whatever the mode.
  return mode == PQ_PIC_MODE_STANDARD && scenario < 3;
}
bool PictureQuality::isVividPictureMode(int mode, int scenario) const {
  return mode == PQ_PIC_MODE_VIVID && scenario < 3;
}
bool PictureQuality::isUserDefinedPictureMode(int mode, int scenario) const {
  return mode == PQ_PIC_MODE_USER_DEF && scenario < 3;
}

void PictureQuality::setDebuggingPqparam(PQDebugFlag flag, unsigned mode, unsigned scenario,
                                         unsigned level) {
  switch (flag) {
    case PQ_DEBUG_NONE:
      // Reloads the customised table, undoing the other debug edits; without the symbol, the
      // current table stays.
      loadPqparamTable();
      break;
    case PQ_DEBUG_SHP_TEST: {
      const uint32_t shp[3] = {2, 1, 0};
      const uint32_t bri[3] = {4, 6, 8};
      for (int i = 0; i < 3; i++) {
        m_pqparamTable[i].shpGain = shp[i];
        m_pqparamTable[i].brightness = bri[i];
      }
      break;
    }
    case PQ_DEBUG_SHP_LEVEL:
      if (mode < 2 && scenario < 3) {
        // Mode 0 addresses entries 0..2 and mode 1 entries 3..5; e.g. mode 1 with scenario 2 sets
        // entry 5.
        m_pqparamTable[mode * 3 + scenario].shpGain = level;
      } else if (mode == PQ_PIC_MODE_USER_DEF) {
        m_pqparamTable[6].shpGain = level;
      }
      break;
    default:
      ALOGE("[PQ_SERVICE] setDebuggingPqparam(), PQDebugFlag[%d] is not defined!!", flag);
      break;
  }
}

void PictureQuality::refresh(int step) {
  // The step is recorded before the event is enabled.
  setForceTransitionStep(step);
  enablePQEvent(true);
}

void PictureQuality::advanceParamChangeCount() {
  // Wraps so that the published count stays within 1..0xFFFF: at 0xFFFF it restarts from 0 and is
  // then raised to 1.
  if (m_paramChangeCount >= 0xFFFF) m_paramChangeCount = 0;
  m_paramChangeCount++;
  // Published in global word 14 of the tuning block, where readers of the block can see that the
  // parameters changed.
  m_AshmemProxy->setTuningField(PQ_PARAM_CHANGE, static_cast<int>(m_paramChangeCount));
}

void PictureQuality::programGamma(int index) {
  m_gammaIndex = index;
  ALOGD("[PQ_SERVICE] setGammaIdx[%d]", index);
  _setGammaIndex(index);
}

void PictureQuality::setPictureModeParam(const char* method, const DISP_PQ_PARAM& entry) {
  ALOGD("[PQ_SERVICE] %s shp[%d],gsat[%d], cont[%d], bri[%d] ", method, entry.shpGain, entry.satGain,
        entry.contrast, entry.brightness);
  ALOGD("[PQ_SERVICE] %s hue0[%d], hue1[%d], hue2[%d], hue3[%d] ", method, entry.hueAdj[0],
        entry.hueAdj[1], entry.hueAdj[2], entry.hueAdj[3]);
  ALOGD("[PQ_SERVICE] %s sat0[%d], sat1[%d], sat2[%d], sat3[%d] ", method, entry.satAdj[0],
        entry.satAdj[1], entry.satAdj[2], entry.satAdj[3]);
  // The logged entry becomes the parameter record in force.
  m_PQParam = entry;
}

Return<Result> PictureQuality::setPQMode(int32_t mode, int32_t step) {
  PQLock lock(&m_lock);
  m_PQMode = mode;
  // Persisted before the device check, so the mode is kept even when the call answers UNAVAILABLE.
  writeIndexProperty("persist.vendor.sys.pq.picmode", mode);
  ALOGD("[PQ_SERVICE] property set... picture mode[%d]", mode);
  if (!deviceOpen()) {
    ALOGE("[PQ_SERVICE] open device fail!!");
    return Result::UNAVAILABLE;
  }

  if (mode == PQ_PIC_MODE_STANDARD || mode == PQ_PIC_MODE_VIVID) {
    programGamma(GAMMA_INDEX_DEFAULT);
    const PQParamSet& view = mode == PQ_PIC_MODE_STANDARD ? *m_pqparamStandard : *m_pqparamVivid;
    // Standard and vivid use entry 0 of their view, which is table entry 0 or 3.
    setPictureModeParam("setPQMode", view.table[0]);
  } else if (mode == PQ_PIC_MODE_USER_DEF) {
    char value[PROPERTY_VALUE_MAX];
    // The user mode's gamma index comes from its own property, 7 when unset.
    property_get("persist.vendor.sys.pq.gamma.index", value, "7");
    programGamma(atoi(value));
    // These lines log the record in force before the user entry is reloaded.
    ALOGD("[PQ_SERVICE] setPQMode shp[%d], gsat[%d], cont[%d], bri[%d] ", m_PQParam.shpGain,
          m_PQParam.satGain, m_PQParam.contrast, m_PQParam.brightness);
    ALOGD("[PQ_SERVICE] setPQMode hue0[%d], hue1[%d], hue2[%d], hue3[%d] ", m_PQParam.hueAdj[0],
          m_PQParam.hueAdj[1], m_PQParam.hueAdj[2], m_PQParam.hueAdj[3]);
    ALOGD("[PQ_SERVICE] setPQMode sat0[%d], sat1[%d], sat2[%d], sat3[%d] ", m_PQParam.satAdj[0],
          m_PQParam.satAdj[1], m_PQParam.satAdj[2], m_PQParam.satAdj[3]);
    getUserModePQParam();
    // Always scaled by ratio element 0 here (80 with the built-ins), not by the current scenario.
    calcPQStrength(&m_PQParam, m_pqparamUser->table, m_strengthRatio[0]);
  } else {
    programGamma(GAMMA_INDEX_DEFAULT);
    ALOGE("[PQ_SERVICE] unknown picture mode!!");
    // Unknown modes fall back to entry 0, unscaled.
    m_PQParam = m_pqparamTable[0];
  }

  refresh(step);
  advanceParamChangeCount();
  return Result::OK;
}

Return<Result> PictureQuality::setPQIndex(int32_t level, int32_t scenario, int32_t copyMode,
                                          int32_t index, int32_t step) {
  PQLock lock(&m_lock);
  if (!deviceOpen()) {
    ALOGE("[PQ_SERVICE] open device fail!!");
    return Result::UNAVAILABLE;
  }
  // The unsigned cast refuses negative scenarios too, so only 0..2 are stored.
  if (static_cast<uint32_t>(scenario) > 2) {
    ALOGE("[PQ_SERVICE] setPQIndex: scenario[%d] out of range", scenario);
    return Result::UNAVAILABLE;
  }
  m_PQScenario = scenario;

  DISP_PQ_PARAM* target;
  DISP_PQ_PARAM* copyTarget;
  if (m_PQMode == PQ_PIC_MODE_STANDARD || m_PQMode == PQ_PIC_MODE_VIVID) {
    const PQParamSet& view = m_PQMode == PQ_PIC_MODE_STANDARD ? *m_pqparamStandard : *m_pqparamVivid;
    // The level always goes into entry 0 of the view, whatever the scenario; entry 1 of the view
    // is the copy target.
    target = &view.table[0];
    copyTarget = &view.table[1];
  } else if (m_PQMode == PQ_PIC_MODE_USER_DEF) {
    target = m_pqparamUser->table;
    // User mode has a single entry, so the target and copy target coincide and copyMode has no
    // effect.
    copyTarget = m_pqparamUser->table;
  } else {
    ALOGE("[PQ_SERVICE] PQService : Unknown m_PQMode\n");
    target = &m_pqparamTable[0];
    copyTarget = &m_pqparamTable[1];
  }

  setPQParamlevel(target, index, level);

  if (m_PQMode == PQ_PIC_MODE_STANDARD || m_PQMode == PQ_PIC_MODE_VIVID) {
    m_PQParam = *target;
  } else if (m_PQMode == PQ_PIC_MODE_USER_DEF) {
    // Scaled by the scenario's ratio: scenario 1 uses element 1, while 0 and 2 use element 0.
    calcPQStrength(&m_PQParam, target, getPQStrengthRatio(m_PQScenario));
  }
  // With copyMode 1, entry 1 (or 4 in vivid mode) receives the edited entry.
  if (copyMode == 1 && copyTarget != target) *copyTarget = *target;

  refresh(step);
  advanceParamChangeCount();
  return Result::OK;
}

Return<Result> PictureQuality::setDISPScenario(int32_t scenario, int32_t step) {
  PQLock lock(&m_lock);
  // An out-of-range scenario keeps the stored one, and the record is still rebuilt from it; stored
  // 1 maps to slot 1, while 0 and 2 map to slot 0.
  if (static_cast<uint32_t>(scenario) <= 2) m_PQScenario = scenario;
  const int slot = scenarioSlot(m_PQScenario);
  if (!deviceOpen()) {
    ALOGE("[PQ_SERVICE] open device fail!!");
    return Result::UNAVAILABLE;
  }

  ALOGD("[PQ_SERVICE] PQService : m_PQScenario = %d, m_PQMode = %d\n", m_PQScenario, m_PQMode);
  if (m_PQMode == PQ_PIC_MODE_USER_DEF) {
    calcPQStrength(&m_PQParam, m_pqparamUser->table, getPQStrengthRatio(m_PQScenario));
  } else if (m_PQMode == PQ_PIC_MODE_VIVID) {
    m_PQParam = m_pqparamVivid->table[slot];
  } else if (m_PQMode == PQ_PIC_MODE_STANDARD) {
    m_PQParam = m_pqparamStandard->table[slot];
  } else {
    m_PQParam = m_pqparamTable[0];
    ALOGD("[PQ_SERVICE] PQService : getMappedTDSHPIndex, invalid mode or scenario\n");
  }
  // Refreshes with the rebuilt record; no property is written on this path.
  refresh(step);
  return Result::OK;
}

namespace {

// Shared body of the four index getters: it records the scenario, picks the entry for the mode and
// answers through the callback.
template <typename Cb>
void answerIndex(PictureQuality* self, const IndexGetter& getter, int scenario, int mode,
                 int* storedScenario, const PQParamSet& standard, const PQParamSet& vivid,
                 const PQParamSet& user, const DISP_PQ_PARAM& fallback, DISP_PQ_PARAM* scratch, Cb& cb) {
  *storedScenario = scenario;
  // The scenario is stored unchecked, whatever its value, and also selects the slot; e.g. scenario
  // 3 picks slot 2, which is vivid entry 5.
  const int slot = scenarioSlot(scenario);
  if (!getter.mapped) {
    ALOGD("[PQ_SERVICE] %s : m_PQScenario = %d, scenario_index = %d, m_PQMode = %d\n", getter.name,
          scenario, slot, mode);
  } else if (__android_log_is_loggable(ANDROID_LOG_VERBOSE, LOG_TAG, ANDROID_LOG_DEBUG)) {
    ALOGI("[PQ][PQ_SERVICE] %s : m_PQScenario = %d, scenario_index = %d, m_PQMode = %d\n", getter.name,
          scenario, slot, mode);
  }
  if (mode == PQ_PIC_MODE_USER_DEF) {
    if (getter.mapped) {
      // Mapped getters scale the user entry by the scenario's ratio, e.g. scenario 5 uses element
      // 2 (20 with the built-ins); plain getters return the entry unscaled.
      self->calcPQStrength(scratch, user.table, self->getPQStrengthRatio(scenario));
    } else {
      *scratch = user.table[0];
    }
  } else if (mode == PQ_PIC_MODE_VIVID) {
    *scratch = vivid.table[slot];
  } else if (mode == PQ_PIC_MODE_STANDARD) {
    *scratch = standard.table[slot];
  } else {
    *scratch = fallback;
    ALOGD("[PQ_SERVICE] PQService : %s, invalid mode or scenario\n", getter.name);
  }
  // The answer is built in m_indexScratch while m_lock is held, then converted for the callback.
  cb(Result::OK, toIndexParams(*scratch));
}

}  // namespace

// Defines each HIDL getter: it takes the lock, then runs answerIndex with this object's views; the
// second argument is ignored.
#define KV_PQ_INDEX_GETTER(method, getter)                                                          \
  Return<void> PictureQuality::method(int32_t scenario, int32_t /*reserved*/, method##_cb _hidl_cb) { \
    PQLock lock(&m_lock);                                                                          \
    answerIndex(this, getter, scenario, m_PQMode, &m_PQScenario, *m_pqparamStandard,               \
                *m_pqparamVivid, *m_pqparamUser, m_pqparamTable[0], &m_indexScratch, _hidl_cb);    \
    return ::android::hardware::Void();                                                            \
  }
KV_PQ_INDEX_GETTER(getMappedColorIndex, kMappedColor)
KV_PQ_INDEX_GETTER(getMappedTDSHPIndex, kMappedTDSHP)
KV_PQ_INDEX_GETTER(getColorIndex, kColor)
KV_PQ_INDEX_GETTER(getTDSHPIndex, kTDSHP)
#undef KV_PQ_INDEX_GETTER

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
