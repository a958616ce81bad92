// The tables of libpqcustom, loaded as the service loads them: every table
// against what a display can take (10-bit monotonic gamma, 12-bit matrices
// with plausible row sums, parameter indices within their rows).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>

#include "pqcustom_data.h"

namespace {

// Opened once on first call and kept in a function-local static, so every case shares one load;
// RTLD_NOW resolves all symbols at load time, and a failed load stays null for every case.
void* library() {
  static void* handle = dlopen(KV_PQCUSTOM_LIBRARY, RTLD_NOW);
  return handle;
}

// Undoes the library's & 0xFFF packing: bit 11 marks a negative value, so 0xFF0 (4080) reads back
// as 4080 − 4096 = −16, while 0x400 stays 1024.
int signedCoef(int32_t word) { return (word & 0x800) ? (word & 0xFFF) - 4096 : (word & 0xFFF); }

// Gamma of a curve, measured at its middle entry.
double measuredGamma(const uint16_t* curve) {
  // For a curve 1023·x^g, the ratio of logarithms at the middle entry returns g; the end points
  // cannot be used, since log of 0 is undefined and log of 1 is zero.
  const int mid = PQCUST_GAMMA_ENTRIES / 2;
  return log(curve[mid] / 1023.0) / log(static_cast<double>(mid) / (PQCUST_GAMMA_ENTRIES - 1));
}

void checkGamma(const void* data) {
  const auto* gamma = static_cast<const uint16_t(*)[PQCUST_GAMMA_CHANNELS][PQCUST_GAMMA_ENTRIES]>(data);
  // Starting at 0 only requires the first table's gamma to be positive.
  double previous = 0;
  for (int t = 0; t < PQCUST_GAMMA_TABLES; ++t) {
    for (int c = 0; c < PQCUST_GAMMA_CHANNELS; ++c) {
      const uint16_t* curve = gamma[t][c];
      EXPECT_EQ(curve[0], 0) << "table " << t << " channel " << c;
      EXPECT_EQ(curve[PQCUST_GAMMA_ENTRIES - 1], 1023) << "table " << t << " channel " << c;
      for (int i = 1; i < PQCUST_GAMMA_ENTRIES; ++i) {
        // ASSERT ends checkGamma at the first falling or over-range entry, so the later tables go
        // unchecked.
        ASSERT_GE(curve[i], curve[i - 1]) << "table " << t << " channel " << c << " entry " << i;
        ASSERT_LE(curve[i], 1023) << "table " << t << " channel " << c << " entry " << i;
      }
    }
    // Only channel 0 is measured; the other channels are held only to the end points, the ordering
    // and the 1023 ceiling above.
    const double g = measuredGamma(gamma[t][0]);
    EXPECT_GT(g, previous) << "gamma rises with the index, table " << t;
    previous = g;
  }
  // Together with the rising check, every table between two of these anchors must measure a gamma
  // between theirs.
  EXPECT_NEAR(measuredGamma(gamma[0][0]), 1.8, 0.03);
  EXPECT_NEAR(measuredGamma(gamma[PQCUST_GAMMA_DEFAULT][0]), 2.2, 0.03);
  EXPECT_NEAR(measuredGamma(gamma[PQCUST_GAMMA_TABLES - 1][0]), 2.6, 0.03);
}

// Strictly rising rows cannot repeat a value; pqindex.c builds them as unity + step·(r −
// PQCUST_UNITY_ROW), which puts unity at that row.
void checkRising(const int32_t* row, int count, int32_t unity, const char* what) {
  for (int i = 1; i < count; ++i) EXPECT_GT(row[i], row[i - 1]) << what << " row " << i;
  EXPECT_EQ(row[PQCUST_UNITY_ROW], unity) << what;
}

// Every word of the neutral row equals `neutral`, and rows differ from it elsewhere.
void checkTone(const int32_t* rows, int rowWords, int32_t neutral, const char* what) {
  // rowWords is one row's length: for the saturation tables it is PQ_SAT_POINTS · size words,
  // matching the (r · PQ_SAT_POINTS + p) · size layout that fillToneSat writes.
  for (int r = 0; r < PQ_TONE_ROWS; ++r) {
    for (int w = 0; w < rowWords; ++w) {
      const int32_t v = rows[r * rowWords + w];
      EXPECT_GT(v, 0) << what << " row " << r;
      EXPECT_LT(v, 256) << what << " row " << r;
      if (r == PQCUST_NEUTRAL_TONE_ROW) {
        EXPECT_EQ(v, neutral) << what << " word " << w;
      }
    }
  }
  // Only the first word of the first and last rows is compared, which fixes the direction: rows
  // below the neutral one lower the value and rows above raise it.
  EXPECT_LT(rows[0], neutral) << what;
  EXPECT_GT(rows[(PQ_TONE_ROWS - 1) * rowWords], neutral) << what;
}

void checkPqIndex(const void* data) {
  const auto* t = static_cast<const DISPLAY_PQ_T*>(data);
  checkRising(t->GLOBAL_SAT, PQ_SAT_GAIN_ROWS, PQCUST_GAIN_UNITY, "GLOBAL_SAT");
  checkRising(t->CONTRAST, PQ_SAT_GAIN_ROWS, PQCUST_GAIN_UNITY, "CONTRAST");
  checkRising(t->BRIGHTNESS, PQ_SAT_GAIN_ROWS, PQCUST_BRIGHTNESS_UNITY, "BRIGHTNESS");
  for (int r = 0; r < PQ_PARTIAL_Y_ROWS; ++r) {
    EXPECT_EQ(t->PARTIAL_Y[r][0], 0) << "PARTIAL_Y row " << r;
    EXPECT_EQ(t->PARTIAL_Y[r][PQ_PARTIAL_Y_SIZE - 1], 255) << "PARTIAL_Y row " << r;
    for (int k = 1; k < PQ_PARTIAL_Y_SIZE; ++k) {
      EXPECT_GT(t->PARTIAL_Y[r][k], t->PARTIAL_Y[r][k - 1]) << "PARTIAL_Y row " << r;
      if (r == 0) {
        // Row 0 has exponent 1, so entry k is 255·k/(PQ_PARTIAL_Y_SIZE − 1); 17·k agrees with the
        // 255 end point only for a 16-entry row.
        EXPECT_EQ(t->PARTIAL_Y[r][k], 17 * k) << "PARTIAL_Y row 0 is the identity";
      }
    }
  }
  checkTone(&t->PURP_TONE_S[0][0][0], PQ_SAT_POINTS * PURP_TONE_SIZE, PQCUST_GAIN_UNITY, "PURP_TONE_S");
  checkTone(&t->SKIN_TONE_S[0][0][0], PQ_SAT_POINTS * SKIN_TONE_SIZE, PQCUST_GAIN_UNITY, "SKIN_TONE_S");
  checkTone(&t->GRASS_TONE_S[0][0][0], PQ_SAT_POINTS * GRASS_TONE_SIZE, PQCUST_GAIN_UNITY, "GRASS_TONE_S");
  checkTone(&t->SKY_TONE_S[0][0][0], PQ_SAT_POINTS * SKY_TONE_SIZE, PQCUST_GAIN_UNITY, "SKY_TONE_S");
  checkTone(&t->PURP_TONE_H[0][0], PURP_TONE_SIZE, PQCUST_HUE_NEUTRAL, "PURP_TONE_H");
  checkTone(&t->SKIN_TONE_H[0][0], SKIN_TONE_SIZE, PQCUST_HUE_NEUTRAL, "SKIN_TONE_H");
  checkTone(&t->GRASS_TONE_H[0][0], GRASS_TONE_SIZE, PQCUST_HUE_NEUTRAL, "GRASS_TONE_H");
  checkTone(&t->SKY_TONE_H[0][0], SKY_TONE_SIZE, PQCUST_HUE_NEUTRAL, "SKY_TONE_H");

  bool negative = false;
  // Stored words must already be 12-bit, and decoded row sums must stay within 0.75 to 1.125 of
  // the unity 1024; the cool matrix's blue row gives −24 − 16 + 1064 = 1024.
  for (int i = 0; i < PQ_CCORR_TABLES; ++i) {
    for (int r = 0; r < 3; ++r) {
      int sum = 0;
      for (int c = 0; c < 3; ++c) {
        const int32_t word = t->CCORR_COEF[i][r][c];
        ASSERT_GE(word, 0) << "table " << i;
        ASSERT_LE(word, 0xFFF) << "table " << i << ": 12-bit words";
        if (i == 0) {
          EXPECT_EQ(word, r == c ? 1024 : 0) << "table 0 is the identity";
        }
        negative = negative || signedCoef(word) < 0;
        sum += signedCoef(word);
      }
      EXPECT_GE(sum, 768) << "table " << i << " row " << r;
      EXPECT_LE(sum, 1152) << "table " << i << " row " << r;
    }
  }
  EXPECT_TRUE(negative) << "some matrix has negative coefficients";
  EXPECT_LT(signedCoef(t->CCORR_COEF[1][2][2]), 1024) << "the warm matrix takes blue away";
  EXPECT_LT(signedCoef(t->CCORR_COEF[2][2][0]), 0) << "the cool matrix subtracts red from blue";
}

// The service's own table, used when the customisation library is missing.
const uint32_t kBuiltInTable[PQCUST_PARAM_ENTRIES][14] = {
    {2, 4, 0, 9, 9, 12, 12, 0, 6, 10, 10, 4, 4, 0},    {3, 4, 0, 9, 9, 12, 12, 0, 6, 12, 12, 4, 4, 0},
    {2, 4, 0, 9, 9, 12, 12, 0, 6, 10, 10, 4, 4, 0},    {2, 9, 0, 9, 9, 12, 12, 16, 16, 16, 16, 4, 4, 0},
    {3, 9, 0, 9, 9, 12, 12, 16, 16, 18, 18, 4, 4, 0},  {2, 4, 0, 9, 9, 12, 12, 0, 6, 10, 10, 4, 4, 0},
    {2, 9, 0, 9, 9, 12, 12, 16, 16, 16, 16, 4, 4, 0},
};

// Each of the 14 words per entry is bounded by its kMax column, and at least three words across
// the table must differ from kBuiltInTable, so a library carrying the built-in values fails.
void checkParamTable(const void* data) {
  const uint32_t kMax[14] = {11, 9, 9, 18, 18, 18, 18, 18, 18, 18, 18, 9, 9, 3};
  const auto* table = static_cast<const uint32_t(*)[14]>(data);
  int differences = 0;
  for (int e = 0; e < PQCUST_PARAM_ENTRIES; ++e) {
    for (int f = 0; f < 14; ++f) {
      EXPECT_LE(table[e][f], kMax[f]) << "entry " << e << " field " << f;
      differences += table[e][f] != kBuiltInTable[e][f];
    }
  }
  EXPECT_GE(differences, 3) << "the customised table is told apart from the built-in one";
  // The same memory is read again as PQCUST_PARAM records: entries 3 to 5 need a higher satGain
  // than entries 0 to 2 respectively.
  const auto* entries = static_cast<const PQCUST_PARAM*>(data);
  for (int e = 3; e < 6; ++e) {
    EXPECT_GT(entries[e].satGain, entries[e - 3].satGain) << "vivid saturates more, slot " << e - 3;
  }
}

void checkMapping(const void* data) {
  const auto* ratio = static_cast<const int32_t*>(data);
  EXPECT_EQ(ratio[0], 75);
  EXPECT_EQ(ratio[1], 100);
  EXPECT_EQ(ratio[2], 25);
}

// The first int of a transition symbol is its step count; kTables passes 8 for bright to dark and
// 12 for dark to bright.
void checkSteps(const void* data, int steps) { EXPECT_EQ(static_cast<const int*>(data)[0], steps); }

void checkSharpness(const void* data) {
  const auto* t = static_cast<const PQCUST_TDSHP_T*>(data);
  for (int level = 0; level < PQCUST_SHARPNESS_LEVELS; ++level) {
    const int32_t* reg = t->level[level];
    EXPECT_EQ(reg[1], level);
    for (int band = 0; band < PQCUST_SHARPNESS_BANDS; ++band) {
      // Band curves follow PQCUST_SHARPNESS_CURVE_FIRST in blocks of PQCUST_SHARPNESS_POINTS;
      // sharpness.c makes the last point 64 + level·(band + 2)/2, e.g. 67 for level 2, band 1.
      const int32_t* curve = reg + PQCUST_SHARPNESS_CURVE_FIRST + band * PQCUST_SHARPNESS_POINTS;
      EXPECT_EQ(curve[0], 64) << "unity gain at the origin";
      for (int p = 1; p < PQCUST_SHARPNESS_POINTS; ++p) {
        if (level == 0) {
          EXPECT_EQ(curve[p], 64) << "level 0 does not sharpen";
        } else {
          EXPECT_GE(curve[p], curve[p - 1]) << "level " << level << " band " << band;
        }
      }
    }
  }
}

// Only defaults words 0, 10 and 39 are pinned to values, every word from 40 on must be zero, and
// word 10 must rise strictly with the strength.
void checkDcIndex(const void* data) {
  const auto* t = static_cast<const PQCUST_DC_INDEX_T*>(data);
  EXPECT_EQ(t->defaults[0], 1);
  EXPECT_EQ(t->defaults[10], 48);
  EXPECT_EQ(t->defaults[39], 1);
  for (int w = 40; w < PQCUST_DC_WORDS; ++w) EXPECT_EQ(t->defaults[w], 0) << w;
  for (int s = 1; s < PQCUST_DC_STRENGTHS; ++s) {
    EXPECT_GT(t->strength[s][10], t->strength[s - 1][10]) << "stretch grows with the strength";
  }
}

struct TableCase {
  const char* symbol;
  std::function<void(const void*)> check;
};

// One test case per entry; the transition lambdas bind their step count so they fit the
// one-argument checker.
const TableCase kTables[] = {
    {"cust_gamma", checkGamma},
    {"primary_pqindex", checkPqIndex},
    {"pqparam_table", checkParamTable},
    {"pqparam_mapping", checkMapping},
    {"pqtransition_bright2dark", [](const void* d) { checkSteps(d, 8); }},
    {"pqtransition_dark2bright", [](const void* d) { checkSteps(d, 12); }},
    {"tdshpindex", checkSharpness},
    {"dcindex", checkDcIndex},
};

class PqCustomTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(PqCustomTable, IsPlausible) {
  ASSERT_NE(library(), nullptr) << dlerror();
  // For a data symbol dlsym returns the table's own address, which the checker reads in place.
  const void* data = dlsym(library(), GetParam().symbol);
  ASSERT_NE(data, nullptr) << GetParam().symbol << " must be exported with C linkage";
  GetParam().check(data);
}

// Each case is named after its symbol, e.g. Tables/PqCustomTable.IsPlausible/cust_gamma.
INSTANTIATE_TEST_SUITE_P(Tables, PqCustomTable, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                           return std::string(info.param.symbol);
                         });

}  // namespace
