// The blue-light defender and transition engines: their set-up, the blue-light
// methods and the blue-light stage of a frame.
#define LOG_TAG "PQ"
#include <cutils/properties.h>
#include <log/log.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

// Initialises the defender with a zeroed parameter record and starts it disabled. It then
// publishes the strength the defender holds after init as the default property, so that property
// keeps the init value even when a persisted strength replaces it below.
void PictureQuality::initBlueLight() {
  BluLightInitParam param = {0};
  m_BluLightDefender->onInitCommon(param);
  m_BluLightDefender->onInitPlatform(param);
  m_BluLightDefender->enabled = false;
  char value[PROPERTY_VALUE_MAX];
  snprintf(value, sizeof value, "%d", m_BluLightDefender->strength);
  property_set("persist.vendor.sys.pq.bluelight.default", value);
  // property_get returns the value's length, and with a null default an unset property gives 0, so
  // the stored strength is left alone. strtoul with base 0 also accepts a hex text such as "0x80".
  if (property_get("persist.vendor.sys.pq.bluelight.strength", value, nullptr) >= 1) {
    int strength = static_cast<int>(strtoul(value, nullptr, 0));
    ALOGD("[PQ_SERVICE] Blue-light init strength: %d", strength);
    m_BluLightDefender->setStrength(strength);
  }
}

void PictureQuality::loadTRSparamTable() {
  m_TransitionProcess->AssignPQTransitionRegBrightToDarkTransitionSettings(
      static_cast<int*>(CustParameters::getSymbol("pqtransition_bright2dark")));
  m_TransitionProcess->AssignPQTransitionRegDarkToBrightTransitionSettings(
      static_cast<int*>(CustParameters::getSymbol("pqtransition_dark2bright")));
}

// When the defender is disabled, the registers are composed straight into out->regs (target 1) and
// the compose result is returned. When it is enabled, they are composed into a local set (target
// 0), recorded in the input buffer, recalculated, recorded in the output buffer and copied into
// out->regs. On that path 1 is returned even if composing failed, and out->regs is then left
// untouched.
int PictureQuality::blulightDefender(const DISP_PQ_PARAM* param, TPQTransitionInput* out,
                                     const uint32_t ccorr[3][3]) {
  if (!m_BluLightDefender->enabled) return composeColorRegisters(&out->regs, param, &ccorr[0][0], 1);
  ColorRegisters in;
  if (composeColorRegisters(&in, param, &ccorr[0][0], 0)) {
    m_engineBuffers[BLUE_LIGHT_INPUT].pass(&in, sizeof in);
    dumpColorRegisters("Blue-light input:", &in);
    ColorRegisters result;
    m_BluLightDefender->onCalculate(in, &result);
    dumpColorRegisters("Blue-light output:", &result);
    m_engineBuffers[BLUE_LIGHT_OUTPUT].pass(&result, sizeof result);
    translateColorRegisters(&out->regs, &result);
  }
  return 1;
}

Return<Result> PictureQuality::enableBlueLight(bool enable, int32_t step) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : enableBlueLight(%d)", enable);
  // Only the flag changes here; refresh(step) runs with m_lock still held, so the new flag takes
  // effect in that refresh.
  m_BluLightDefender->enabled = enable;
  refresh(step);
  return Result::OK;
}

Return<void> PictureQuality::getBlueLightEnabled(getBlueLightEnabled_cb _hidl_cb) {
  PQLock lock(&m_lock);
  _hidl_cb(Result::OK, m_BluLightDefender->enabled);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setBlueLightStrength(int32_t strength, int32_t step) {
  PQLock lock(&m_lock);
  ALOGD("[PQ_SERVICE] PQService : setBlueLightStrength(%d)", strength);
  char value[PROPERTY_VALUE_MAX];
  snprintf(value, sizeof value, "%d", strength);
  // The property keeps the raw request while the defender gets the clamped one: 300 is stored as
  // "300", and the defender gets 255.
  property_set("persist.vendor.sys.pq.bluelight.strength", value);
  m_BluLightDefender->setStrength(std::clamp(strength, 0, 255));
  refresh(step);
  return Result::OK;
}

// The answer comes from the property, not the defender: "128" when unset, and atoi turns a
// non-numeric text into 0.
Return<void> PictureQuality::getBlueLightStrength(getBlueLightStrength_cb _hidl_cb) {
  PQLock lock(&m_lock);
  char value[PROPERTY_VALUE_MAX];
  property_get("persist.vendor.sys.pq.bluelight.strength", value, "128");
  _hidl_cb(Result::OK, atoi(value));
  return ::android::hardware::Void();
}

// The chameleon and ambient-light entry points change no state; they report UNAVAILABLE, and the
// getters add false or 0.
Return<Result> PictureQuality::enableChameleon(bool, int32_t) { return Result::UNAVAILABLE; }

Return<void> PictureQuality::getChameleonEnabled(getChameleonEnabled_cb _hidl_cb) {
  _hidl_cb(Result::UNAVAILABLE, false);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setChameleonStrength(int32_t, int32_t) { return Result::UNAVAILABLE; }

Return<void> PictureQuality::getChameleonStrength(getChameleonStrength_cb _hidl_cb) {
  _hidl_cb(Result::UNAVAILABLE, 0);
  return ::android::hardware::Void();
}

Return<Result> PictureQuality::setAmbientLightCT(double, double, double) { return Result::UNAVAILABLE; }

Return<Result> PictureQuality::setAmbientLightRGBW(int32_t, int32_t, int32_t, int32_t) {
  return Result::UNAVAILABLE;
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
