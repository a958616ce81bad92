/* cust_gamma: fifteen gamma curves, gamma 1.8 (table 0) to 2.6 (table 14) in
 * equal steps, 2.2 at the default table 7; output = 1023 * (i / 511)^gamma,
 * the same curve on the three channels. */
#include <math.h>

#include "pqcustom_data.h"

PQCUSTOM_EXPORT uint16_t
    cust_gamma[PQCUST_GAMMA_TABLES][PQCUST_GAMMA_CHANNELS][PQCUST_GAMMA_ENTRIES];

void pqcustom_fill_gamma(void) {
  for (int t = 0; t < PQCUST_GAMMA_TABLES; ++t) {
    const double gamma =
        PQCUST_GAMMA_MIN + (PQCUST_GAMMA_MAX - PQCUST_GAMMA_MIN) * t / (PQCUST_GAMMA_TABLES - 1);
    for (int i = 0; i < PQCUST_GAMMA_ENTRIES; ++i) {
      const double x = (double)i / (PQCUST_GAMMA_ENTRIES - 1);
      const uint16_t v = (uint16_t)lround(1023.0 * pow(x, gamma));
      for (int c = 0; c < PQCUST_GAMMA_CHANNELS; ++c) cust_gamma[t][c][i] = v;
    }
  }
}
