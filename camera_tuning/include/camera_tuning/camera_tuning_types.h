// The records a camera tuning library serves, laid out as the camera stack
// reads them: little-endian 32-bit fields, no pointers, the same size and
// layout in the 32-bit and the 64-bit libraries.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Data kinds a caller asks for. The kind arrives from the caller as a plain
// int, so every int is a value of the type (and is range-checked on use).
enum CAMERA_DATA_TYPE_ENUM : int {
  CAMERA_DATA_ISP_IMAGE = 0,         // kind-0 record
  CAMERA_DATA_3A_RECORD = 1,         // CAMERA_3A_RECORD_T
  CAMERA_DATA_SHADING_IMAGE = 2,     // kind-2 record
  CAMERA_DATA_STAT_CONFIG = 3,       // no record here
  CAMERA_DATA_AE_EXPOSURE_TABLES = 4,  // AE_EXPOSURE_TABLES_T
  CAMERA_DATA_RESERVED_5 = 5,        // no record here
  CAMERA_DATA_LENS_IMAGE = 6,        // kind-6 record
  CAMERA_DATA_RESERVED_7 = 7,        // no record here
  CAMERA_DATA_RESERVED_8 = 8,        // no record here
  CAMERA_DATA_FEATURE_TABLE = 9,     // no record here
  CAMERA_DATA_FEATURE_IMAGE = 10,    // kind-10 record
  CAMERA_DATA_TYPE_NUM = 11
};

// Camera scenarios with their own AE and AWB records.
enum CAM_SCENARIO_T {
  CAM_SCENARIO_PREVIEW = 0,
  CAM_SCENARIO_VIDEO = 1,
  CAM_SCENARIO_CAPTURE = 2,
  CAM_SCENARIO_CUSTOM1 = 3,
  CAM_SCENARIO_CUSTOM2 = 4,
  CAM_SCENARIO_CUSTOM3 = 5,
  CAM_SCENARIO_CUSTOM4 = 6,
  CAM_SCENARIO_NUM = 7
};

// Sizes of the records kept as constant images.
constexpr uint32_t kIspImageSize = 1039536;      // kind 0
constexpr uint32_t kIspImageUsed = 882704;       // non-zero values only before this
constexpr uint32_t kShadingImageSize = 1050652;  // kind 2
constexpr uint32_t kShadingImageUsed = 100160;
constexpr uint32_t kLensImageSize = 70520;       // kind 6
constexpr uint32_t kFeatureImageSize = 42928;    // kind 10

// The AE record of one scenario: four parts, opaque to these libraries.
struct AE_NVRAM_T {
  uint8_t part0[140];
  uint8_t part1[84];
  uint8_t part2[1120];
  uint8_t part3[124];
};

// The AWB record of one scenario, opaque.
struct AWB_NVRAM_T {
  uint8_t bytes[9456];
};

struct CAMERA_3A_RECORD_T {
  uint32_t version;  // 1
  uint32_t sensorId;
  AE_NVRAM_T ae[CAM_SCENARIO_NUM];
  AWB_NVRAM_T awb[CAM_SCENARIO_NUM];
  uint8_t params[19348];  // further 3A parameters; among them (r, g, b) gain triples, g = 512
  uint8_t zero[680];
};

// One exposure row; both gains in units where 1024 is unity.
struct AE_EXPOSURE_ROW_T {
  int32_t exposure;
  int32_t sensorGain;
  int32_t ispGain;
  int32_t reserved;  // 0
};

constexpr int kExposureRows = 200;

struct AE_EXPOSURE_TABLE_T {
  int32_t id;
  int32_t rows;  // rows in use in each row table, at most 200
  int32_t params[6];
  AE_EXPOSURE_ROW_T first[kExposureRows];
  AE_EXPOSURE_ROW_T second[kExposureRows];
  uint8_t zero[8];
};

constexpr int kTableMapRows = 30;
constexpr int kExposureTables = 50;
constexpr int32_t kEmptyTableId = 55;

struct AE_TABLE_MAP_ROW_T {
  int32_t key;       // 1, 2, 3 … in used rows; -1 in unused rows
  int32_t reserved;  // 0
  int32_t tableIds[10];
};

struct AE_EXPOSURE_TABLES_T {
  AE_TABLE_MAP_ROW_T map[kTableMapRows];
  AE_EXPOSURE_TABLE_T tables[kExposureTables];
  int32_t one;  // 1
  uint8_t records[kExposureTables][252];
  uint8_t block[1022];
  uint8_t zero[6];
};

// Flicker detection parameters of one sensor mode.
struct FLICKER_PARA_T {
  int32_t words[35];
};

// The (mode, binRatio) pairs a library has flicker parameters for.
constexpr int kFlickerModes = 10;
constexpr int kFlickerBinRatios = 2;  // binRatio 1 and 2

static_assert(sizeof(AE_NVRAM_T) == 1468, "AE_NVRAM_T");
static_assert(sizeof(AWB_NVRAM_T) == 9456, "AWB_NVRAM_T");
static_assert(sizeof(CAMERA_3A_RECORD_T) == 96504, "CAMERA_3A_RECORD_T");
static_assert(offsetof(CAMERA_3A_RECORD_T, ae) == 8, "3A record AE slots");
static_assert(offsetof(CAMERA_3A_RECORD_T, awb) == 10284, "3A record AWB slots");
static_assert(offsetof(CAMERA_3A_RECORD_T, params) == 76476, "3A record parameters");
static_assert(offsetof(CAMERA_3A_RECORD_T, zero) == 95824, "3A record zero tail");
static_assert(sizeof(AE_EXPOSURE_ROW_T) == 16, "exposure row");
static_assert(sizeof(AE_EXPOSURE_TABLE_T) == 6440, "AE_EXPOSURE_TABLE_T");
static_assert(offsetof(AE_EXPOSURE_TABLE_T, first) == 32, "first row table");
static_assert(offsetof(AE_EXPOSURE_TABLE_T, second) == 3232, "second row table");
static_assert(offsetof(AE_EXPOSURE_TABLE_T, zero) == 6432, "table zero tail");
static_assert(sizeof(AE_TABLE_MAP_ROW_T) == 48, "table map row");
static_assert(sizeof(AE_EXPOSURE_TABLES_T) == 337072, "AE_EXPOSURE_TABLES_T");
static_assert(offsetof(AE_EXPOSURE_TABLES_T, tables) == 1440, "table slots");
static_assert(offsetof(AE_EXPOSURE_TABLES_T, one) == 323440, "word 1");
static_assert(offsetof(AE_EXPOSURE_TABLES_T, records) == 323444, "252-byte records");
static_assert(offsetof(AE_EXPOSURE_TABLES_T, block) == 336044, "1022-byte block");
static_assert(offsetof(AE_EXPOSURE_TABLES_T, zero) == 337066, "alignment tail");
static_assert(sizeof(FLICKER_PARA_T) == 140, "FLICKER_PARA_T");
