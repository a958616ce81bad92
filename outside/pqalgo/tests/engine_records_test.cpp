// The engine records the service copies by position into the tuning shared
// memory: addresses that resolve, filled copy ranges, deterministic contents
// and filter data a display engine could take.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>

#include "fw_layout.h"
#include "pqalgo/PQAlgo.h"

namespace {

// Whether words [first, first + count) hold something besides zeros.
bool anyNonZero(const uint32_t* words, int first, int count) {
  // The range is half-open; with count 0 the loop does not run and the answer is false.
  for (int i = first; i < first + count; ++i) {
    if (words[i] != 0) return true;
  }
  return false;
}

TEST(PQAddressSlot, KeepsAnAddressInTwoWords) {
  int32_t target[4] = {};
  PQAddressSlot slot;
  // Filling the slot with 0xFF first means set must overwrite both words, not only the low one,
  // for get to return the address.
  memset(&slot, 0xFF, sizeof(slot));
  slot.set(target);
  EXPECT_EQ(slot.get(), target);
  // Setting null must leave both words at zero.
  slot.set(nullptr);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slot.words[0], 0u);
  EXPECT_EQ(slot.words[1], 0u);
}

TEST(CPQRszFW, InitializeClearsAndInitPlatformFillsEveryCopiedRange) {
  namespace rsz = pqalgo::rsz;
  auto a = std::make_unique<CPQRszFW>();
  // The 0xFF fill before initialize checks that initialize zeroes all kWords words whatever the
  // memory held.
  memset(a.get(), 0xFF, sizeof(*a));
  a->initialize();
  EXPECT_FALSE(anyNonZero(a->words, 0, rsz::kWords));
  a->onInitPlatform(RszInitParam{0, 0, 0, 0}, nullptr);
  // The ranges the service copies: 56 words at 0, 25 at 112, 616 at 162, 275 at 778, 13 at 1053.
  const int ranges[][2] = {{0, 56}, {112, 25}, {162, 616}, {778, 275}, {1053, 13}};
  for (const auto& r : ranges) EXPECT_TRUE(anyNonZero(a->words, r[0], r[1])) << r[0];

  auto b = std::make_unique<CPQRszFW>();
  b->initialize();
  b->onInitPlatform(RszInitParam{0, 0, 0, 0}, nullptr);
  // a was filled with 0xFF and b was not, so equal bytes over the whole object mean the two calls
  // set every byte regardless of what the memory held before.
  EXPECT_EQ(memcmp(a.get(), b.get(), sizeof(*a)), 0) << "deterministic";
}

TEST(CPQRszFW, ScalerTapsAndDetailKernelsKeepUnityGain) {
  namespace rsz = pqalgo::rsz;
  auto r = std::make_unique<CPQRszFW>();
  r->initialize();
  r->onInitPlatform(RszInitParam{720, 1440, 1080, 2160}, nullptr);
  const uint32_t* w = r->words;
  // (720 << 15) / 1080 = 23592960 / 1080 = 21845, about 0.667 in 1.15 fixed point, the ratio 720 /
  // 1080.
  EXPECT_EQ(w[rsz::kReg + 5], (720u << 15) / 1080u) << "horizontal step in 1.15";
  int regs[rsz::kLevels + 1];
  regs[0] = rsz::kReg;
  // regs[0] is the default set; regs[1..11] are the clear-zoom sets at 162 + level x 56, the last
  // one at 722.
  for (int level = 0; level < rsz::kLevels; ++level) regs[level + 1] = rsz::kZoomRegs + level * rsz::kRegWords;
  for (int reg : regs) {
    for (int p = 0; p < rsz::kPhases; ++p) {
      int sum = 0;
      // Taps are read as int32_t, so a negative tap stored in an unsigned word subtracts from the
      // sum instead of adding a huge value.
      for (int k = 0; k < rsz::kTaps; ++k) sum += static_cast<int32_t>(w[reg + rsz::kRegCoefFirst + p * rsz::kTaps + k]);
      EXPECT_EQ(sum, 256) << "registers at " << reg << ", phase " << p;
    }
  }
  for (int level = 0; level <= rsz::kLevels; ++level) {
    // Level 0 is the default kernel at 112; levels 1 to 11 map to 778 + (level - 1) x 25, the last
    // one at 1028.
    const int first = level == 0 ? rsz::kSharp : rsz::kZoomSharp + (level - 1) * rsz::kSharpWords;
    int sum = 0;
    for (int k = 0; k < rsz::kSharpWords; ++k) sum += static_cast<int32_t>(w[first + k]);
    EXPECT_EQ(sum, 256) << "detail kernel at " << first;
  }
  EXPECT_EQ(w[rsz::kZoomTable], static_cast<uint32_t>(rsz::kLevels));
  for (int level = 1; level < rsz::kLevels; ++level) {
    // Words 1055 to 1065 hold the per-level zoom percentages and must rise strictly; word 1054,
    // the default level, is never compared.
    EXPECT_GT(w[rsz::kZoomTable + 2 + level], w[rsz::kZoomTable + 1 + level]) << "zoom rises";
  }
}

TEST(CPQDSFW, PointsAtItsStaticTableAndFillsTheCopiedRanges) {
  namespace ds = pqalgo::ds;
  auto a = std::make_unique<CPQDSFW>();
  auto b = std::make_unique<CPQDSFW>();
  ASSERT_NE(a->dsTable.get(), nullptr);
  // Both objects hold the same pointer, so the table is shared rather than kept per object.
  EXPECT_EQ(a->dsTable.get(), b->dsTable.get()) << "one static table";
  // This is compared before onInitPlatform: the constructed object must already hold default level
  // 4 at words 260 to 324, which is 65 words or 260 bytes.
  EXPECT_EQ(memcmp(a->dsTable.get(), &a->words[ds::kDefaultLevel * ds::kRegWords], ds::kRegWords * 4), 0)
      << "the table is the default level's register set";
  a->onInitPlatform();
  b->onInitPlatform();
  // The ranges the service copies from byte 8: 715 words, 1606 from word 715, 13 from word 2321.
  const int ranges[][2] = {{0, 715}, {715, 1606}, {2321, 13}};
  for (const auto& r : ranges) EXPECT_TRUE(anyNonZero(a->words, r[0], r[1])) << r[0];
  // Only words is compared, since dsTable is the same pointer in both objects anyway.
  EXPECT_EQ(memcmp(a.get()->words, b.get()->words, sizeof(a->words)), 0) << "deterministic";
  EXPECT_EQ(a->words[ds::kLevelTable], static_cast<uint32_t>(ds::kLevels));
}

TEST(CPQDCFW, FillsItsTwoRecordsWithAMonotonicContrastCurve) {
  namespace dc = pqalgo::dc;
  CPQDCFW fw;
  // The address slots must point into this object's own records.
  EXPECT_EQ(fw.initReg.get(), fw.mInitReg.words);
  EXPECT_EQ(fw.curveReg.get(), fw.mCurveReg.words);
  ADLInitReg copy;
  // The 0xFF fill shows that the whole initial record reaches the caller's copy, not only the
  // words set from the parameters.
  memset(&copy, 0xFF, sizeof(copy));
  fw.onInitPlatform(ADLInitParam{720, 1600}, &copy);
  EXPECT_EQ(memcmp(&copy, &fw.mInitReg, sizeof(copy)), 0) << "the caller's copy of the initial registers";
  EXPECT_EQ(fw.mInitReg.words[dc::kWidth], 720);
  EXPECT_EQ(fw.mInitReg.words[dc::kHeight], 1600);
  EXPECT_EQ(fw.mInitReg.words[dc::kBins], dc::kBinCount);

  const int32_t* curve = fw.mCurveReg.words;
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[dc::kWords - 1], dc::kCurveMax);
  // The curve rises strictly from 0 at word 0 to 1023 at word 86, with no flat step and no
  // inversion.
  for (int i = 1; i < dc::kWords; ++i) ASSERT_GT(curve[i], curve[i - 1]) << i;
  // S-shaped: shadows darker and highlights brighter than the identity.
  EXPECT_LT(curve[dc::kWords / 4], dc::kCurveMax / 4);
  // Indices 87 / 4 = 21 and 3 * 87 / 4 = 65 are checked against 255 and 767, a quarter and three
  // quarters of 1023.
  EXPECT_GT(curve[3 * dc::kWords / 4], 3 * dc::kCurveMax / 4);

  CPQDCFW defaults;
  // A zero frame size must still yield a positive width, and the curve must not depend on the
  // frame size given.
  defaults.onInitPlatform(ADLInitParam{0, 0}, nullptr);
  EXPECT_GT(defaults.mInitReg.words[dc::kWidth], 0) << "a frame size without one given";
  EXPECT_EQ(memcmp(defaults.mCurveReg.words, fw.mCurveReg.words, sizeof(fw.mCurveReg)), 0);
}

}  // namespace
