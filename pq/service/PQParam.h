// The picture-quality parameter record: fourteen indices into the colour index
// table, and the views that pick the record of a picture mode.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct DISP_PQ_PARAM {
  uint32_t shpGain;
  uint32_t satGain;
  uint32_t partialY;
  uint32_t hueAdj[4];
  uint32_t satAdj[4];
  uint32_t contrast;
  uint32_t brightness;
  uint32_t ccorrIndex;
};
static_assert(sizeof(DISP_PQ_PARAM) == 56, "DISP_PQ_PARAM: fourteen 32-bit indices");
static_assert(offsetof(DISP_PQ_PARAM, hueAdj) == 12, "DISP_PQ_PARAM.hueAdj");
static_assert(offsetof(DISP_PQ_PARAM, satAdj) == 28, "DISP_PQ_PARAM.satAdj");
static_assert(offsetof(DISP_PQ_PARAM, ccorrIndex) == 52, "DISP_PQ_PARAM.ccorrIndex");

// Entries 0..2 standard (scenario slots 0..2), 3..5 vivid, 6 user-defined.
constexpr int PQ_PARAM_TABLE_SIZE = 7;
constexpr int PQ_STRENGTH_RATIOS = 3;
static_assert(sizeof(DISP_PQ_PARAM) * PQ_PARAM_TABLE_SIZE == 392, "pqparam_table: 392 bytes");

// A picture mode's view of the parameter table; a user-defined view (mode 2)
// always uses its first entry.
struct PQParamSet {
  DISP_PQ_PARAM* table;
  int mode;
};

enum PQMode { PQ_PIC_MODE_STANDARD = 0, PQ_PIC_MODE_VIVID = 1, PQ_PIC_MODE_USER_DEF = 2 };

enum PQDebugFlag { PQ_DEBUG_NONE = 0, PQ_DEBUG_SHP_TEST = 1, PQ_DEBUG_SHP_LEVEL = 2 };

// The scenario slot of a display scenario: 1 -> 1, 2 -> 0, 3 -> 2, 4 -> 1, 5 -> 2, else 0.
int scenarioSlot(int scenario);
