// Load-time assembly of the 3A record (kind 1) and the exposure-table record
// (kind 4) into zero-initialised static storage. Runs from the library's static
// initialiser, so both are complete before the dynamic linker returns from
// loading the library and before any export can be called; afterwards nothing
// writes them.
#include <string.h>

#include "camera_tuning/tuning_data.h"
#include "records.h"

namespace kvcam {
CAMERA_3A_RECORD_T g3ARecord;
AE_EXPOSURE_TABLES_T gExposureTables;
}  // namespace kvcam

namespace {

// Working area the tables are built in before they take their slots.
AE_EXPOSURE_TABLE_T gWorkTables[kExposureTables];

// Copies the first `rows` rows of row table `index`; an index outside the
// sensor's row tables gives no rows.
void copyRows(AE_EXPOSURE_ROW_T* dst, int32_t index, int32_t rows) {
  if (index < 0 || static_cast<uint32_t>(index) >= kv_tuning_row_table_count) return;
  memcpy(dst, kv_tuning_row_tables[index], static_cast<size_t>(rows) * sizeof(AE_EXPOSURE_ROW_T));
}

void buildTable(AE_EXPOSURE_TABLE_T& table, const TuningTableHeader& header) {
  // The count never exceeds the rows a table holds.
  int32_t rows = header.rows;
  if (rows < 0) rows = 0;
  if (rows > kExposureRows) rows = kExposureRows;
  table.id = header.id;
  table.rows = rows;
  memcpy(table.params, header.params, sizeof table.params);
  copyRows(table.first, header.firstRowTable, rows);
  copyRows(table.second, header.secondRowTable, rows);
}

void assembleExposureTables() {
  for (int i = 0; i < kExposureTables; i++) buildTable(gWorkTables[i], kv_tuning_table_headers[i]);

  AE_EXPOSURE_TABLES_T& r = kvcam::gExposureTables;
  memcpy(r.map, kv_tuning_table_map, sizeof r.map);
  memcpy(r.tables, gWorkTables, sizeof r.tables);
  r.one = 1;
  for (int i = 0; i < kExposureTables; i++) {
    const int32_t index = kv_tuning_ae_record_index[i];
    if (index >= 0 && static_cast<uint32_t>(index) < kv_tuning_ae_record_count) {
      memcpy(r.records[i], kv_tuning_ae_records[index], sizeof r.records[i]);
    }
  }
  memcpy(r.block, kv_tuning_block, sizeof r.block);
  memset(r.zero, 0, sizeof r.zero);
}

typedef AE_NVRAM_T const& (*AeAccessor)();
typedef AWB_NVRAM_T const& (*AwbAccessor)();

#define KV_CAMERA_SCENARIOS(f)                                                            \
  f<(CAM_SCENARIO_T)0>, f<(CAM_SCENARIO_T)1>, f<(CAM_SCENARIO_T)2>, f<(CAM_SCENARIO_T)3>, \
      f<(CAM_SCENARIO_T)4>, f<(CAM_SCENARIO_T)5>, f<(CAM_SCENARIO_T)6>

const AeAccessor kAeAccessors[CAM_SCENARIO_NUM] = {KV_CAMERA_SCENARIOS(KV_CAMERA_AE_ACCESSOR)};
const AwbAccessor kAwbAccessors[CAM_SCENARIO_NUM] = {KV_CAMERA_SCENARIOS(KV_CAMERA_AWB_ACCESSOR)};

void assemble3ARecord() {
  CAMERA_3A_RECORD_T& r = kvcam::g3ARecord;
  r.version = 1;
  r.sensorId = kvcam::kSensorId;
  for (int n = 0; n < CAM_SCENARIO_NUM; n++) memcpy(&r.ae[n], &kAeAccessors[n](), sizeof r.ae[n]);
  for (int n = 0; n < CAM_SCENARIO_NUM; n++)
    memcpy(&r.awb[n], &kAwbAccessors[n](), sizeof r.awb[n]);
  memcpy(r.params, kv_tuning_3a_params, sizeof r.params);
  memset(r.zero, 0, sizeof r.zero);
}

struct Assembly {
  Assembly() {
    assembleExposureTables();
    assemble3ARecord();
  }
};
const Assembly gAssembly;

}  // namespace
