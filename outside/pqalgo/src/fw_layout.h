// Word layouts of the engine records whose words the service copies by
// position into the tuning shared memory.
#pragma once

namespace pqalgo {

// CPQRszFW: the resizer.
namespace rsz {
constexpr int kRegWords = 56;     // scaler registers: size, steps, polyphase taps
constexpr int kPhases = 12;
constexpr int kTaps = 4;
constexpr int kRegCoefFirst = 8;  // kPhases x kTaps coefficients, 256 = unity
constexpr int kSharpWords = 25;   // 5 x 5 detail kernel after scaling, sum 256
constexpr int kLevels = 11;       // clear-zoom levels, zoom 1.0 .. 2.0
constexpr int kReg = 0;           // defaults
constexpr int kRegInForce = 56;   // the registers in force (start as the defaults)
constexpr int kSharp = 112;
constexpr int kSharpInForce = 137;
constexpr int kZoomRegs = 162;    // kLevels x kRegWords
constexpr int kZoomSharp = 778;   // kLevels x kSharpWords
constexpr int kZoomTable = 1053;  // level count, default level, zoom percent per level
constexpr int kWords = 1066;
static_assert(kRegCoefFirst + kPhases * kTaps == kRegWords, "scaler registers");
static_assert(kZoomRegs + kLevels * kRegWords == kZoomSharp, "clear-zoom scaler registers");
static_assert(kZoomSharp + kLevels * kSharpWords == kZoomTable, "clear-zoom kernels");
static_assert(kZoomTable + 2 + kLevels == kWords, "clear-zoom table");
}  // namespace rsz

// CPQDSFW: detail sharpness. Word indices count from CPQDSFW::words.
namespace ds {
constexpr int kRegWords = 65;      // parameters, then an edge-gain curve
constexpr int kRegCurveFirst = 9;  // 56-point gain curve, 64 = unity
constexpr int kHwWords = 146;      // per-band gain curves of the hardware
constexpr int kBands = 8;
constexpr int kBandPoints = 17;
constexpr int kHwCurveFirst = 10;
constexpr int kLevels = 11;
constexpr int kDefaultLevel = 4;
constexpr int kRegs = 0;           // kLevels x kRegWords
constexpr int kHwRegs = 715;       // kLevels x kHwWords
constexpr int kLevelTable = 2321;  // level count, default level, gain percent per level
constexpr int kUsedWords = 2334;   // the rest is reserved (zero)
static_assert(kRegs + kLevels * kRegWords == kHwRegs, "sharpness registers");
static_assert(kHwCurveFirst + kBands * kBandPoints == kHwWords, "hardware registers");
static_assert(kHwRegs + kLevels * kHwWords == kLevelTable, "hardware registers per level");
static_assert(kLevelTable + 2 + kLevels == kUsedWords, "level table");
}  // namespace ds

// CPQDCFW: dynamic contrast.
namespace dc {
constexpr int kWords = 87;
// Initial registers: frame size, histogram grid, bins, filter and stretch
// limits, then the bin boundaries; the rest is reserved (zero).
constexpr int kWidth = 0;
constexpr int kHeight = 1;
constexpr int kBlocksX = 2;
constexpr int kBlocksY = 3;
constexpr int kBins = 4;
constexpr int kTemporalWeight = 5;
constexpr int kBlackStretch = 6;
constexpr int kWhiteStretch = 7;
constexpr int kBinFirst = 8;
constexpr int kBinCount = 33;
// The curve: 87 output levels (0..1023) at evenly spaced inputs.
constexpr int kCurveMax = 1023;
}  // namespace dc

}  // namespace pqalgo
