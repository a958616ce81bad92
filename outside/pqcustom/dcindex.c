/* dcindex: the global dynamic-contrast parameters. The default block is the
 * one the service also uses; strength row s is that block with its two
 * stretch gains (words 10 and 11) scaled by (s + 1) / 6, so row 5 equals it. */
#include <string.h>

#include "pqcustom_data.h"

static const int32_t kDefaultBlock[PQCUST_DC_WORDS] = {
    1,  1,   0,  0,  0,  0,   0,  0,  0,  10, 48, 64, 6,  18, 40, 64, 128, 64,
    64, 1,   128, 96, 128, 16, 52, 64, 64, 1,  128, 10, 25, 0,  32, 0,  0,  1,
    2,  1,   80, 1};

void pqcustom_fill_dcindex(PQCUST_DC_INDEX_T* table) {
  memcpy(table->defaults, kDefaultBlock, sizeof(kDefaultBlock));
  for (int s = 0; s < PQCUST_DC_STRENGTHS; ++s) {
    int32_t* row = table->strength[s];
    memcpy(row, kDefaultBlock, sizeof(kDefaultBlock));
    row[10] = kDefaultBlock[10] * (s + 1) / 6;
    row[11] = kDefaultBlock[11] * (s + 1) / 6;
  }
}
