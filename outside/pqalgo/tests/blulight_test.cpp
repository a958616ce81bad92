// BluLightDefender: the blue output row of the colour-correction matrix is
// scaled down with the strength; everything else passes through.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "ccorr12.h"
#include "pqalgo/PQAlgo.h"

namespace {

// Registers with a distinct value in every word and the given signed matrix.
ColorRegisters registers(const int (&matrix)[3][3]) {
  // Every word first gets 3 * i + 1, so a word the engine moves, drops or leaves unwritten shows
  // up in a byte comparison; only the nine coefficients are overwritten afterwards.
  ColorRegisters r;
  uint32_t words[sizeof(r) / 4];
  for (uint32_t i = 0; i < sizeof(r) / 4; ++i) words[i] = 3 * i + 1;
  memcpy(&r, words, sizeof(r));
  for (int i = 0; i < 3; ++i) {
    // Masking to 12 bits stores negatives in two's complement: -24 becomes 4072 (0xFE8), which
    // ccorrToSigned turns back into 4072 - 4096 = -24.
    for (int j = 0; j < 3; ++j) r.CCORR_COEF[i][j] = static_cast<uint32_t>(matrix[i][j]) & 0xFFF;
  }
  return r;
}

const int kIdentity[3][3] = {{1024, 0, 0}, {0, 1024, 0}, {0, 0, 1024}};
const int kCool[3][3] = {{920, 0, 0}, {0, 1000, 0}, {-24, -16, 1064}};

class BluLight : public ::testing::Test {
 protected:
  void SetUp() override {
    const BluLightInitParam param{0};
    engine.onInitCommon(param);
    engine.onInitPlatform(param);
  }
  ColorRegisters run(int strength, const ColorRegisters& in) {
    engine.setStrength(strength);
    ColorRegisters out;
    // The 0xA5 fill makes any output word that onCalculate does not write differ from the input.
    memset(&out, 0xA5, sizeof(out));
    engine.onCalculate(in, &out);
    return out;
  }
  static int blue(const ColorRegisters& r, int c) { return pqalgo::ccorrToSigned(r.CCORR_COEF[2][c]); }
  // Whether all words but the blue row are equal.
  static bool sameOutsideBlueRow(const ColorRegisters& a, const ColorRegisters& b) {
    // Both copies are zeroed in the blue row only, so the byte comparison covers every other word,
    // the red and green rows included.
    ColorRegisters x = a, y = b;
    memset(x.CCORR_COEF[2], 0, sizeof(x.CCORR_COEF[2]));
    memset(y.CCORR_COEF[2], 0, sizeof(y.CCORR_COEF[2]));
    return memcmp(&x, &y, sizeof(x)) == 0;
  }

  BluLightDefender engine;
};

// The common tuning holds from construction: an engine nobody initialised
// (no customisation library) still reduces blue light.
TEST(BluLightDefender, StartsDisabledAtTheDefaultStrengthWithTheCommonTuning) {
  // Built without onInitCommon or onInitPlatform, the engine must already report 50 in field 0,
  // 128 in field 1 and zero in fields 2 to 15.
  BluLightDefender engine;
  EXPECT_FALSE(engine.enabled);
  EXPECT_EQ(engine.strength, 128);
  EXPECT_EQ(engine.defaultStrength, 128);
  EXPECT_EQ(engine.debugLevel, 0);
  for (int field = 0; field < 16; ++field) {
    unsigned value = 99;
    ASSERT_TRUE(engine.getTuningField(field, &value));
    EXPECT_EQ(value, field == 0 ? 50u : field == 1 ? 128u : 0u) << field;
  }
}

TEST_F(BluLight, InitialisationKeepsTheDefaultStrengthAndSetsAReduction) {
  EXPECT_EQ(engine.strength, 128);
  unsigned reduction = 0;
  ASSERT_TRUE(engine.getTuningField(0, &reduction));
  EXPECT_GT(reduction, 0u);
  EXPECT_LE(reduction, 100u);
}

// At strength 0 the output must match the input byte for byte, both for the identity and for a
// matrix with negative blue coefficients.
TEST_F(BluLight, StrengthZeroChangesNothing) {
  for (const auto* matrix : {&kIdentity, &kCool}) {
    const ColorRegisters in = registers(*matrix);
    const ColorRegisters out = run(0, in);
    EXPECT_EQ(memcmp(&in, &out, sizeof(in)), 0);
  }
}

TEST_F(BluLight, ReducesOnlyTheBlueRowMoreWithHigherStrength) {
  const ColorRegisters in = registers(kCool);
  // previous starts as the input, so the first strength must already push the blue gain below
  // 1064; each later strength is compared with the one before it.
  ColorRegisters previous = in;
  for (int strength : {32, 128, 200, 255}) {
    const ColorRegisters out = run(strength, in);
    EXPECT_TRUE(sameOutsideBlueRow(in, out)) << "strength " << strength;
    EXPECT_LT(blue(out, 2), blue(previous, 2)) << "strength " << strength;
    for (int c = 0; c < 3; ++c) {
      EXPECT_LE(abs(blue(out, c)), abs(blue(previous, c))) << "strength " << strength;
      // A product of zero is allowed, so a coefficient may shrink to zero but never cross to the
      // other sign.
      EXPECT_GE(blue(out, c) * blue(in, c), 0) << "the sign is kept";
    }
    previous = out;
  }
  // Full strength with the default 50 % reduction halves the row; the negative
  // coefficients stay in the 12-bit two's-complement form.
  const ColorRegisters full = run(255, in);
  // At 255 with 50 %, -24 becomes -12, stored as 4084; -16 becomes -8, stored as 4088; and 1064
  // becomes 532.
  EXPECT_EQ(full.CCORR_COEF[2][0], static_cast<uint32_t>(-12) & 0xFFF);
  EXPECT_EQ(full.CCORR_COEF[2][1], static_cast<uint32_t>(-8) & 0xFFF);
  EXPECT_EQ(full.CCORR_COEF[2][2], 532u);
}

TEST_F(BluLight, ReductionFollowsTuningFieldZero) {
  const ColorRegisters in = registers(kIdentity);
  const struct {
    unsigned reduction;
    uint32_t blueGain;
  } cases[] = {{0, 1024}, {20, 819}, {100, 0}, {1000, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(engine.setTuningField(0, c.reduction));
    EXPECT_EQ(run(255, in).CCORR_COEF[2][2], c.blueGain) << "reduction " << c.reduction;
  }
}

TEST_F(BluLight, SetStrengthClampsToTheEngineRange) {
  const struct {
    int given;
    int kept;
  } cases[] = {{INT_MIN, 0}, {-5, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {300, 255}, {INT_MAX, 255}};
  for (const auto& c : cases) {
    engine.setStrength(c.given);
    EXPECT_EQ(engine.strength, c.kept) << c.given;
  }
}

TEST_F(BluLight, TuningFieldsZeroToFifteen) {
  for (int field = 0; field < 16; ++field) {
    // Field 0 accepts 1000 here too, the same value that drives the blue gain to 0 in the
    // reduction cases.
    ASSERT_TRUE(engine.setTuningField(field, 1000u + field));
    unsigned value = 0;
    ASSERT_TRUE(engine.getTuningField(field, &value));
    EXPECT_EQ(value, 1000u + field);
  }
  // The sentinel 7 shows that a rejected read leaves its output untouched; fields outside 0..15,
  // negative ones included, fail for both set and get.
  unsigned value = 7;
  for (int field : {-1, 16, 0x7FFF}) {
    EXPECT_FALSE(engine.setTuningField(field, 1)) << field;
    EXPECT_FALSE(engine.getTuningField(field, &value)) << field;
  }
  EXPECT_EQ(value, 7u);
  // A null output pointer is rejected even for a valid field.
  EXPECT_FALSE(engine.getTuningField(0, nullptr));
}

}  // namespace
