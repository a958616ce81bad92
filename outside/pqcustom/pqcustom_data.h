/* libpqcustom: the customisation tables of the picture-quality service, as
 * C-linkage data symbols. The large tables are zero-initialised and computed
 * when the library is loaded. */
#ifndef PQCUSTOM_DATA_H
#define PQCUSTOM_DATA_H

#include <stdint.h>

#include "pq/ddp_drv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The variant built for the service's fall-back tests keeps the tables hidden. */
#ifdef PQCUSTOM_NO_EXPORTS
#define PQCUSTOM_EXPORT
#else
#define PQCUSTOM_EXPORT __attribute__((visibility("default")))
#endif

/* One parameter record: the rows of the colour index table a picture mode
 * selects (shpGain 0..11, satGain 0..9, partialY 0..9, hueAdj and satAdj
 * 0..18, contrast 0..9, brightness 0..9, ccorrIndex 0..3). */
typedef struct {
  uint32_t shpGain;
  uint32_t satGain;
  uint32_t partialY;
  uint32_t hueAdj[4];
  uint32_t satAdj[4];
  uint32_t contrast;
  uint32_t brightness;
  uint32_t ccorrIndex;
} PQCUST_PARAM;
/* Standard mode for scenario slots 0..2, vivid mode for slots 0..2, user mode. */
#define PQCUST_PARAM_ENTRIES 7

/* Encodings of the colour index table: GLOBAL_SAT and CONTRAST 128 = unity,
 * BRIGHTNESS 1024 = no offset, all three at unity in row 4; PARTIAL_Y 16
 * output levels (0..255) for inputs 0, 17, ..., 255, row 0 the identity; tone
 * saturation gains 128 = unity and hue shifts 128 = none, row 9 neutral;
 * CCORR_COEF 12-bit two's complement, 1024 = unity. */
#define PQCUST_UNITY_ROW 4
#define PQCUST_NEUTRAL_TONE_ROW 9
#define PQCUST_GAIN_UNITY 128
#define PQCUST_BRIGHTNESS_UNITY 1024
#define PQCUST_HUE_NEUTRAL 128

/* Gamma: 15 curves x R, G, B x 512 entries of 10 bits, gamma 1.8 .. 2.6. */
#define PQCUST_GAMMA_TABLES 15
#define PQCUST_GAMMA_CHANNELS 3
#define PQCUST_GAMMA_ENTRIES 512
#define PQCUST_GAMMA_DEFAULT 7
#define PQCUST_GAMMA_MIN 1.8
#define PQCUST_GAMMA_MAX 2.6

/* Sharpness: one hardware register set per shpGain level: enable, level,
 * eight band edges, then eight frequency bands of 17-point gain curves
 * (64 = unity; level 0 is flat). */
#define PQCUST_SHARPNESS_LEVELS 12
#define PQCUST_SHARPNESS_WORDS 146
#define PQCUST_SHARPNESS_BANDS 8
#define PQCUST_SHARPNESS_POINTS 17
#define PQCUST_SHARPNESS_CURVE_FIRST 10
typedef struct {
  int32_t level[PQCUST_SHARPNESS_LEVELS][PQCUST_SHARPNESS_WORDS];
} PQCUST_TDSHP_T;

/* Global dynamic contrast: a parameter block per strength 0..10, then the
 * default block. */
#define PQCUST_DC_STRENGTHS 11
#define PQCUST_DC_WORDS 53
typedef struct {
  int32_t strength[PQCUST_DC_STRENGTHS][PQCUST_DC_WORDS];
  int32_t defaults[PQCUST_DC_WORDS];
} PQCUST_DC_INDEX_T;

/* Transition settings: the step count first, the rest reserved. */
#define PQCUST_TRANSITION_WORDS 16

extern PQCUSTOM_EXPORT int32_t pqparam_mapping[3];
extern PQCUSTOM_EXPORT PQCUST_PARAM pqparam_table[PQCUST_PARAM_ENTRIES];
extern PQCUSTOM_EXPORT DISPLAY_PQ_T primary_pqindex;
extern PQCUSTOM_EXPORT PQCUST_TDSHP_T tdshpindex;
extern PQCUSTOM_EXPORT uint16_t
    cust_gamma[PQCUST_GAMMA_TABLES][PQCUST_GAMMA_CHANNELS][PQCUST_GAMMA_ENTRIES];
extern PQCUSTOM_EXPORT PQCUST_DC_INDEX_T dcindex;
extern PQCUSTOM_EXPORT int pqtransition_bright2dark[PQCUST_TRANSITION_WORDS];
extern PQCUSTOM_EXPORT int pqtransition_dark2bright[PQCUST_TRANSITION_WORDS];

/* Fill the computed tables (run once, at load). */
void pqcustom_fill_pqindex(DISPLAY_PQ_T* index);
void pqcustom_fill_gamma(void);
void pqcustom_fill_sharpness(PQCUST_TDSHP_T* table);
void pqcustom_fill_dcindex(PQCUST_DC_INDEX_T* table);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define PQCUST_STATIC_ASSERT static_assert
#else
#define PQCUST_STATIC_ASSERT _Static_assert
#endif
PQCUST_STATIC_ASSERT(sizeof(PQCUST_PARAM) == 56, "PQCUST_PARAM: 14 words");
PQCUST_STATIC_ASSERT(sizeof(PQCUST_PARAM) * PQCUST_PARAM_ENTRIES == 392, "pqparam_table");
PQCUST_STATIC_ASSERT(sizeof(PQCUST_TDSHP_T) == 7008, "tdshpindex");
PQCUST_STATIC_ASSERT(sizeof(PQCUST_DC_INDEX_T) == 2544, "dcindex");
PQCUST_STATIC_ASSERT(PQCUST_GAMMA_TABLES * PQCUST_GAMMA_CHANNELS * PQCUST_GAMMA_ENTRIES * 2 == 46080,
                     "cust_gamma");
PQCUST_STATIC_ASSERT(PQCUST_SHARPNESS_CURVE_FIRST +
                             PQCUST_SHARPNESS_BANDS * PQCUST_SHARPNESS_POINTS ==
                         PQCUST_SHARPNESS_WORDS,
                     "sharpness register set");
#undef PQCUST_STATIC_ASSERT

#endif
