// CPQRszFW: the resizer's default registers. A 4-tap cubic polyphase scaler
// (12 phases) for the frame size, a 5 x 5 detail kernel applied after
// scaling, and the same pair for each of eleven clear-zoom levels (zoom 1.0 to
// 2.0, sharper taps and more detail as the zoom grows).
#include <math.h>
#include <string.h>

#include "fw_layout.h"
#include "pqalgo/PQAlgo.h"

namespace {

using namespace pqalgo::rsz;

constexpr int kDefaultWidth = 1080;
constexpr int kDefaultHeight = 2160;
constexpr int kMaxSide = 16384;

// A side of the frame: the default when not given, at most kMaxSide.
int side(int value, int fallback) {
  if (value <= 0) return fallback;
  return value > kMaxSide ? kMaxSide : value;
}

// Keys' cubic convolution weight at distance x with sharpness parameter a.
double cubicWeight(double x, double a) {
  x = fabs(x);
  if (x <= 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0) return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
  return 0.0;
}

uint32_t word(int value) { return static_cast<uint32_t>(value); }

// Scaler registers for src -> dst with cubic parameter a.
void scalerRegisters(int srcW, int srcH, int dstW, int dstH, double a, uint32_t* reg) {
  reg[0] = 1;  // enable
  reg[1] = word(srcW);
  reg[2] = word(srcH);
  reg[3] = word(dstW);
  reg[4] = word(dstH);
  reg[5] = word(static_cast<int>((static_cast<int64_t>(srcW) << 15) / dstW));  // 1.15 steps
  reg[6] = word(static_cast<int>((static_cast<int64_t>(srcH) << 15) / dstH));
  reg[7] = kTaps;
  for (int p = 0; p < kPhases; ++p) {
    const double t = static_cast<double>(p) / kPhases;
    const double distance[kTaps] = {1.0 + t, t, 1.0 - t, 2.0 - t};
    int coef[kTaps], sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      coef[k] = static_cast<int>(lround(cubicWeight(distance[k], a) * 256.0));
      sum += coef[k];
    }
    coef[t < 0.5 ? 1 : 2] += 256 - sum;  // the nearest tap takes the rounding
    for (int k = 0; k < kTaps; ++k) reg[kRegCoefFirst + p * kTaps + k] = word(coef[k]);
  }
}

// Unsharp-mask kernel: unity plus amount/256 of (unity - 5 x 5 binomial blur).
void detailKernel(int amount, uint32_t* kernel) {
  static const int binomial[5] = {1, 4, 6, 4, 1};  // squared sums to 256
  int sum = 0;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const int unity = (i == 2 && j == 2) ? 256 : 0;
      const int v = unity + amount * (unity - binomial[i] * binomial[j]) / 256;
      kernel[i * 5 + j] = word(v);
      sum += v;
    }
  }
  kernel[12] = word(static_cast<int>(kernel[12]) + 256 - sum);
}

}  // namespace

void CPQRszFW::initialize() { memset(words, 0, sizeof(words)); }

void CPQRszFW::onInitPlatform(RszInitParam param, void* /*reg*/) {
  const int srcW = side(param.srcWidth, kDefaultWidth);
  const int srcH = side(param.srcHeight, kDefaultHeight);
  const int dstW = side(param.dstWidth, srcW);
  const int dstH = side(param.dstHeight, srcH);

  scalerRegisters(srcW, srcH, dstW, dstH, -0.5, &words[kReg]);
  memcpy(&words[kRegInForce], &words[kReg], kRegWords * sizeof(uint32_t));
  detailKernel(32, &words[kSharp]);
  memcpy(&words[kSharpInForce], &words[kSharp], kSharpWords * sizeof(uint32_t));

  words[kZoomTable] = kLevels;
  words[kZoomTable + 1] = 0;  // default level: no zoom
  for (int level = 0; level < kLevels; ++level) {
    const int zoomPercent = 100 + 10 * level;
    scalerRegisters(srcW, srcH, srcW * zoomPercent / 100, srcH * zoomPercent / 100,
                    -0.5 - 0.025 * level, &words[kZoomRegs + level * kRegWords]);
    detailKernel(32 + 16 * level, &words[kZoomSharp + level * kSharpWords]);
    words[kZoomTable + 2 + level] = word(zoomPercent);
  }
}
