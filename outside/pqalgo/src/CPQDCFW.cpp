// CPQDCFW: dynamic-contrast defaults: the histogram set-up and a mild
// S-shaped tone curve (darker shadows, brighter highlights) that the engine
// starts from.
#include <math.h>
#include <string.h>

#include "fw_layout.h"
#include "pqalgo/PQAlgo.h"

namespace {

using namespace pqalgo::dc;

constexpr int kDefaultWidth = 1080;
constexpr int kDefaultHeight = 2160;
// Depth of the S-curve: 0 is the identity; below 1 the curve stays monotonic.
constexpr double kCurveDepth = 0.3;

}  // namespace

CPQDCFW::CPQDCFW() {
  memset(&mInitReg, 0, sizeof(mInitReg));
  memset(&mCurveReg, 0, sizeof(mCurveReg));
  initReg.set(mInitReg.words);
  curveReg.set(mCurveReg.words);
}

void CPQDCFW::onInitPlatform(const ADLInitParam& param, ADLInitReg* reg) {
  memset(&mInitReg, 0, sizeof(mInitReg));
  int32_t* init = mInitReg.words;
  init[kWidth] = param.frameWidth > 0 ? param.frameWidth : kDefaultWidth;
  init[kHeight] = param.frameHeight > 0 ? param.frameHeight : kDefaultHeight;
  init[kBlocksX] = 8;
  init[kBlocksY] = 16;
  init[kBins] = kBinCount;
  init[kTemporalWeight] = 16;  // of 64: how fast the curve follows a new histogram
  init[kBlackStretch] = 64;
  init[kWhiteStretch] = 64;
  for (int i = 0; i < kBinCount; ++i) init[kBinFirst + i] = i * kCurveMax / (kBinCount - 1);

  const double pi = acos(-1.0);
  for (int i = 0; i < kWords; ++i) {
    const double x = static_cast<double>(i) * kCurveMax / (kWords - 1);
    const double y = x - kCurveDepth * kCurveMax / (2.0 * pi) * sin(2.0 * pi * x / kCurveMax);
    mCurveReg.words[i] = static_cast<int32_t>(lround(y));
  }
  if (reg != nullptr) *reg = mInitReg;
}
