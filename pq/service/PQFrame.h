// The worker's per-frame input and output records.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "PQParam.h"
#include "pqalgo/PQAlgo.h"

struct PQInput {
  uint8_t unused[52];
  int32_t backlight;     // always 1024
  DISP_PQ_PARAM* param;  // the parameter record in force
};

// Kept across frames: what was last produced, and what the write must do.
struct PQOutput {
  DISPLAY_COLOR_REG_T color;
  uint32_t ccorr[3][3];
  int32_t backlight;
  uint32_t configFlag;
  DISP_PQ_PARAM* param;
};

// configFlag bits.
constexpr uint32_t PQ_CONFIG_FINAL = 0x1;
constexpr uint32_t PQ_CONFIG_COLOR = 0x2;
constexpr uint32_t PQ_CONFIG_CCORR = 0x4;

// Frames in a row that write again what the device refused.
constexpr unsigned PQ_WRITE_RETRIES = 3;

static_assert(offsetof(PQInput, backlight) == 52, "PQInput.backlight");
static_assert(offsetof(PQOutput, ccorr) == 556, "PQOutput.ccorr");
static_assert(offsetof(PQOutput, backlight) == 592, "PQOutput.backlight");
static_assert(offsetof(PQOutput, configFlag) == 596, "PQOutput.configFlag");
static_assert(offsetof(PQOutput, param) == 600, "PQOutput.param");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PQInput) == 60, "PQInput: 60 bytes with 32-bit pointers");
static_assert(sizeof(PQOutput) == 604, "PQOutput: 604 bytes with 32-bit pointers");
#endif
