// BluLightDefender: reduces blue light by scaling the blue output row of the
// colour-correction matrix. At full strength the row keeps (100 - p)% of its
// gain, p being tuning field 0 (the maximum reduction in percent).
#define LOG_TAG "BluLightDefender"

#include <log/log.h>
#include <string.h>

#include "ccorr12.h"
#include "pqalgo/PQAlgo.h"

namespace {

constexpr int kMaxStrength = 255;
constexpr int kDefaultStrength = 128;
constexpr int kTuningFields = sizeof(BluLightDefender::mTuning) / sizeof(int32_t);
// Tuning field 0: the reduction of the blue row at strength 255, in percent.
constexpr int kFieldMaxReduction = 0;
constexpr int kDefaultMaxReduction = 50;
// Tuning field 1: the strength the platform starts with.
constexpr int kFieldDefaultStrength = 1;

int clampStrength(int strength) {
  if (strength < 0) return 0;
  return strength > kMaxStrength ? kMaxStrength : strength;
}

}  // namespace

// The common tuning holds from construction, so that an engine its owner never
// initialised (no customisation library) still reduces blue light.
BluLightDefender::BluLightDefender()
    : enabled(false), strength(kDefaultStrength), defaultStrength(kDefaultStrength), debugLevel(0) {
  onInitCommon(BluLightInitParam{0});
}

void BluLightDefender::onInitCommon(const BluLightInitParam& /*param*/) {
  memset(mTuning, 0, sizeof(mTuning));
  mTuning[kFieldMaxReduction] = kDefaultMaxReduction;
  mTuning[kFieldDefaultStrength] = kDefaultStrength;
}

void BluLightDefender::onInitPlatform(const BluLightInitParam& /*param*/) {
  defaultStrength = clampStrength(mTuning[kFieldDefaultStrength]);
  strength = defaultStrength;
}

void BluLightDefender::setStrength(int value) { strength = clampStrength(value); }

void BluLightDefender::onCalculate(const ColorRegisters& in, ColorRegisters* out) {
  if (out == nullptr) return;
  if (out != &in) memcpy(out, &in, sizeof(*out));
  int reduction = mTuning[kFieldMaxReduction];
  if (reduction < 0) reduction = 0;
  if (reduction > 100) reduction = 100;
  // Gain of the blue row = (100 * 255 - p * s) / (100 * 255).
  const int64_t denominator = 100 * kMaxStrength;
  const int64_t numerator = denominator - static_cast<int64_t>(reduction) * clampStrength(strength);
  if (numerator == denominator) return;
  for (int c = 0; c < 3; ++c) {
    const int64_t v = pqalgo::ccorrToSigned(in.CCORR_COEF[2][c]);
    out->CCORR_COEF[2][c] = pqalgo::ccorrFromSigned(v * numerator / denominator);
  }
  if (debugLevel != 0) {
    ALOGD("strength %d: blue row %u %u %u -> %u %u %u", strength, in.CCORR_COEF[2][0],
          in.CCORR_COEF[2][1], in.CCORR_COEF[2][2], out->CCORR_COEF[2][0], out->CCORR_COEF[2][1],
          out->CCORR_COEF[2][2]);
  }
}

bool BluLightDefender::setTuningField(int field, unsigned int value) {
  if (field < 0 || field >= kTuningFields) return false;
  mTuning[field] = static_cast<int32_t>(value);
  return true;
}

bool BluLightDefender::getTuningField(int field, unsigned int* value) {
  if (field < 0 || field >= kTuningFields || value == nullptr) return false;
  *value = static_cast<unsigned int>(mTuning[field]);
  return true;
}
