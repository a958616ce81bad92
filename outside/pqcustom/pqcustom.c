/* libpqcustom: the small literal tables and the load-time computation of the
 * others. */
#include "pqcustom_data.h"

/* Strength ratios of the user mode per scenario group, in percent. */
PQCUSTOM_EXPORT int32_t pqparam_mapping[3] = {75, 100, 25};

/* Fields: shpGain, satGain, partialY, hueAdj[4], satAdj[4], contrast,
 * brightness, ccorrIndex. Hue rows 9 and saturation rows 9 are neutral. */
PQCUSTOM_EXPORT PQCUST_PARAM pqparam_table[PQCUST_PARAM_ENTRIES] = {
    /* standard, slots 0..2 */
    {3, 4, 1, {9, 9, 11, 11}, {9, 8, 11, 11}, 4, 4, 0},
    {4, 4, 1, {9, 9, 11, 11}, {9, 8, 12, 12}, 5, 4, 0},
    {3, 4, 0, {9, 9, 11, 11}, {9, 8, 11, 11}, 4, 4, 0},
    /* vivid, slots 0..2: more saturation and contrast, the vivid matrix */
    {4, 7, 2, {9, 9, 12, 12}, {12, 10, 14, 14}, 5, 4, 3},
    {5, 8, 2, {9, 9, 12, 12}, {12, 10, 15, 15}, 5, 5, 3},
    {4, 6, 1, {9, 9, 12, 12}, {12, 10, 13, 13}, 5, 4, 3},
    /* user */
    {3, 5, 1, {9, 9, 11, 11}, {9, 9, 12, 12}, 4, 4, 0},
};

PQCUSTOM_EXPORT DISPLAY_PQ_T primary_pqindex;
PQCUSTOM_EXPORT PQCUST_TDSHP_T tdshpindex;
PQCUSTOM_EXPORT PQCUST_DC_INDEX_T dcindex;

/* Frames a transition takes when the backlight falls or rises. */
PQCUSTOM_EXPORT int pqtransition_bright2dark[PQCUST_TRANSITION_WORDS] = {8};
PQCUSTOM_EXPORT int pqtransition_dark2bright[PQCUST_TRANSITION_WORDS] = {12};

__attribute__((constructor)) static void pqcustom_init(void) {
  pqcustom_fill_pqindex(&primary_pqindex);
  pqcustom_fill_gamma();
  pqcustom_fill_sharpness(&tdshpindex);
  pqcustom_fill_dcindex(&dcindex);
}
