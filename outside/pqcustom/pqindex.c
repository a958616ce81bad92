/* primary_pqindex: the colour index table the picture modes select rows of
 * (encodings in pqcustom_data.h). */
#include <math.h>

#include "pqcustom_data.h"

/* Colour-correction matrices, signed, 1024 = unity: identity, warm (less
 * blue), cool (less red, blue lifted at the expense of red and green) and
 * vivid (each primary pushed away from the other two; rows sum to unity). */
static const int kCcorr[PQ_CCORR_TABLES][3][3] = {
    {{1024, 0, 0}, {0, 1024, 0}, {0, 0, 1024}},
    {{1040, -16, 0}, {0, 1000, 0}, {0, 0, 880}},
    {{920, 0, 0}, {0, 1000, 0}, {-24, -16, 1064}},
    {{1160, -100, -36}, {-60, 1140, -56}, {-30, -110, 1164}},
};

/* Saturation gain change per row step at each of the five saturation points. */
static const int kSatPointWeight[PQ_SAT_POINTS] = {2, 3, 4, 3, 2};

/* Fills `count` rows of `stride` words: row r holds value(r) in every word. */
static void fillRows(int32_t* rows, int count, int stride, int first, int step) {
  for (int r = 0; r < count; ++r) {
    for (int w = 0; w < stride; ++w) rows[r * stride + w] = first + step * r;
  }
}

/* Saturation rows of one tone family: gain 128 at the neutral row, changing
 * by weight * gain / 4 per row at each saturation point. */
static void fillToneSat(int32_t* rows, int size, int gain) {
  for (int r = 0; r < PQ_TONE_ROWS; ++r) {
    for (int p = 0; p < PQ_SAT_POINTS; ++p) {
      for (int j = 0; j < size; ++j) {
        rows[(r * PQ_SAT_POINTS + p) * size + j] =
            PQCUST_GAIN_UNITY + (r - PQCUST_NEUTRAL_TONE_ROW) * kSatPointWeight[p] * gain / 4;
      }
    }
  }
}

/* Hue rows of one tone family: no shift (128) at the neutral row, `step` per row. */
static void fillToneHue(int32_t* rows, int size, int step) {
  fillRows(rows, PQ_TONE_ROWS, size, PQCUST_HUE_NEUTRAL - step * PQCUST_NEUTRAL_TONE_ROW, step);
}

void pqcustom_fill_pqindex(DISPLAY_PQ_T* t) {
  fillRows(t->GLOBAL_SAT, PQ_SAT_GAIN_ROWS, 1, PQCUST_GAIN_UNITY - 8 * PQCUST_UNITY_ROW, 8);
  fillRows(t->CONTRAST, PQ_SAT_GAIN_ROWS, 1, PQCUST_GAIN_UNITY - 6 * PQCUST_UNITY_ROW, 6);
  fillRows(t->BRIGHTNESS, PQ_SAT_GAIN_ROWS, 1, PQCUST_BRIGHTNESS_UNITY - 16 * PQCUST_UNITY_ROW, 16);

  /* Luma curves: row r lifts the shadows with exponent 1 - 0.04 r. */
  for (int r = 0; r < PQ_PARTIAL_Y_ROWS; ++r) {
    for (int k = 0; k < PQ_PARTIAL_Y_SIZE; ++k) {
      const double x = (double)k / (PQ_PARTIAL_Y_SIZE - 1);
      t->PARTIAL_Y[r][k] = (int32_t)lround(255.0 * pow(x, 1.0 - 0.04 * r));
    }
  }

  /* Skin tones change gently, the other families twice as fast. */
  fillToneSat(&t->PURP_TONE_S[0][0][0], PURP_TONE_SIZE, 4);
  fillToneSat(&t->SKIN_TONE_S[0][0][0], SKIN_TONE_SIZE, 2);
  fillToneSat(&t->GRASS_TONE_S[0][0][0], GRASS_TONE_SIZE, 4);
  fillToneSat(&t->SKY_TONE_S[0][0][0], SKY_TONE_SIZE, 4);
  fillToneHue(&t->PURP_TONE_H[0][0], PURP_TONE_SIZE, 2);
  fillToneHue(&t->SKIN_TONE_H[0][0], SKIN_TONE_SIZE, 1);
  fillToneHue(&t->GRASS_TONE_H[0][0], GRASS_TONE_SIZE, 2);
  fillToneHue(&t->SKY_TONE_H[0][0], SKY_TONE_SIZE, 2);

  /* The driver's form: 12-bit two's complement. */
  for (int i = 0; i < PQ_CCORR_TABLES; ++i) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) t->CCORR_COEF[i][r][c] = kCcorr[i][r][c] & 0xFFF;
    }
  }
}
