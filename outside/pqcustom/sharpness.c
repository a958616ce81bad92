/* tdshpindex: the sharpness hardware registers for each shpGain level. Level 0
 * is flat (no sharpening); higher levels and higher frequency bands get
 * steeper gain curves. */
#include "pqcustom_data.h"

void pqcustom_fill_sharpness(PQCUST_TDSHP_T* table) {
  for (int level = 0; level < PQCUST_SHARPNESS_LEVELS; ++level) {
    int32_t* reg = table->level[level];
    reg[0] = 1;
    reg[1] = level;
    for (int band = 0; band < PQCUST_SHARPNESS_BANDS; ++band) reg[2 + band] = 8 + 16 * band;
    for (int band = 0; band < PQCUST_SHARPNESS_BANDS; ++band) {
      for (int p = 0; p < PQCUST_SHARPNESS_POINTS; ++p) {
        reg[PQCUST_SHARPNESS_CURVE_FIRST + band * PQCUST_SHARPNESS_POINTS + p] =
            64 + level * (band + 2) * p / (2 * (PQCUST_SHARPNESS_POINTS - 1));
      }
    }
  }
}
