// One sensor's tuning data as the build embeds it in its library: generated
// from the sensor's description (camera_tuning_para_<sensor name>/) into
// binary files that an assembler source includes with .incbin. The symbols
// are hidden: only the library's own code reads them.
#pragma once

#include <stdint.h>

#include "camera_tuning/camera_tuning_types.h"

// Header of one exposure-table slot: the table's own words and the row tables
// it takes (indices into kv_tuning_row_tables, -1: no rows).
struct TuningTableHeader {
  int32_t id;
  int32_t rows;  // 0 … 200
  int32_t params[6];
  int32_t firstRowTable;
  int32_t secondRowTable;
};
static_assert(sizeof(TuningTableHeader) == 40, "table header");

extern "C" {
// Constant images served as they are.
extern const uint8_t kv_tuning_isp_image[kIspImageSize];          // kind 0
extern const uint8_t kv_tuning_shading_image[kShadingImageSize];  // kind 2
extern const uint8_t kv_tuning_lens_image[kLensImageSize];        // kind 6
extern const uint8_t kv_tuning_feature_image[kFeatureImageSize];  // kind 10

// Per scenario 0 … 6: the AE constants (the four parts of AE_NVRAM_T, in
// order) and the AWB records.
extern const uint8_t kv_tuning_ae[CAM_SCENARIO_NUM][sizeof(AE_NVRAM_T)];
extern const AWB_NVRAM_T kv_tuning_awb[CAM_SCENARIO_NUM];
// The further 3A parameters, stored at offset 76476 of the 3A record. They
// begin with the white-balance gain triples: word 0 is the triple count N
// (1 … 64), words 1 … 3N are N triples {red, 512, blue} (red and blue within
// 256 … 4096), from warm to cold light; the words after them are opaque.
extern const uint8_t kv_tuning_3a_params[sizeof(CAMERA_3A_RECORD_T::params)];

// The exposure tables: the map, the fifty slot headers, the distinct row
// tables (200 rows each; rows beyond a table's count are not copied), the
// distinct 252-byte records with the record index of each of the fifty
// places, and the 1022-byte block.
extern const AE_TABLE_MAP_ROW_T kv_tuning_table_map[kTableMapRows];
extern const TuningTableHeader kv_tuning_table_headers[kExposureTables];
extern const AE_EXPOSURE_ROW_T kv_tuning_row_tables[][kExposureRows];
extern const uint32_t kv_tuning_row_table_count;
extern const uint8_t kv_tuning_ae_records[][252];
extern const uint32_t kv_tuning_ae_record_count;
extern const int32_t kv_tuning_ae_record_index[kExposureTables];
extern const uint8_t kv_tuning_block[1022];

// Flicker parameter sets and the set of each (mode 0 … 9, binRatio 1 … 2).
extern const FLICKER_PARA_T kv_tuning_flicker_sets[];
extern const uint32_t kv_tuning_flicker_set_count;
extern const int32_t kv_tuning_flicker_select[kFlickerModes][kFlickerBinRatios];
}
