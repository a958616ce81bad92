// Every served byte against the sensor's generated images, re-derived here
// independently of the library's own assembly.
#include <cstring>
#include <fstream>
#include <iterator>

#include "fixture.h"

#ifndef KV_CAMERA_TUNING_DATA_DIR
#error "the tests are built with the folder of the generated images"
#endif

namespace camtest {
namespace {

// One slot header in table_headers.bin: ID, count, six parameters, the two
// row-table indices.
constexpr size_t kHeaderImageSize = 40;

// Reads one sensor's generated images from the folder fixed at build time, joined with the sensor
// name.
class DataImages {
 public:
  explicit DataImages(const std::string& sensor)
      : dir_(std::string(KV_CAMERA_TUNING_DATA_DIR) + "/" + sensor + "/") {}

  std::vector<uint8_t> read(const std::string& name) const {
    std::ifstream in(dir_ + name, std::ios::binary);
    // A missing file yields an empty vector rather than an error; the size assertions in each test
    // catch that case.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string dir_;
};

// Reads a native-order int32 at offset. An offset too close to the end yields 0 instead of reading
// past the data.
int32_t int32At(const std::vector<uint8_t>& v, size_t offset) {
  int32_t w = 0;
  if (offset + sizeof w <= v.size()) memcpy(&w, v.data() + offset, sizeof w);
  return w;
}

// True only when both ranges lie inside their vectors and the bytes match. A short served or image
// vector counts as a mismatch, not an out-of-bounds read.
bool same(const std::vector<uint8_t>& served, size_t offset, const std::vector<uint8_t>& image,
          size_t imageOffset, size_t size) {
  return offset + size <= served.size() && imageOffset + size <= image.size() &&
         memcmp(served.data() + offset, image.data() + imageOffset, size) == 0;
}

// Kinds 0, 2, 6 and 10 are served straight from constant images, so the whole served record must
// equal its file.
TEST_P(TuningLibraryTest, ConstantImagesAreServedAsGenerated) {
  const DataImages images(row().sensor);
  const struct {
    int kind;
    const char* image;
    uint32_t size;
  } cases[] = {{0, "isp.bin", kIspImageSize},
               {2, "shading.bin", kShadingImageSize},
               {6, "lens.bin", kLensImageSize},
               {10, "feature.bin", kFeatureImageSize}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> image = images.read(c.image);
    // The image size is checked first, so a stale or missing file fails here rather than as a byte
    // mismatch.
    ASSERT_EQ(c.size, image.size()) << c.image;
    EXPECT_EQ(image, lib_->record(c.kind, c.size)) << "kind " << c.kind;
  }
}

TEST_P(TuningLibraryTest, The3ARecordHoldsEachScenarioInItsSlot) {
  const DataImages images(row().sensor);
  const std::vector<uint8_t> ae = images.read("ae.bin");
  const std::vector<uint8_t> awb = images.read("awb.bin");
  const std::vector<uint8_t> params = images.read("params3a.bin");
  ASSERT_EQ(CAM_SCENARIO_NUM * sizeof(AE_NVRAM_T), ae.size());
  ASSERT_EQ(CAM_SCENARIO_NUM * sizeof(AWB_NVRAM_T), awb.size());
  ASSERT_EQ(sizeof(CAMERA_3A_RECORD_T::params), params.size());
  const std::vector<uint8_t> r = lib_->record(1, sizeof(CAMERA_3A_RECORD_T));
  ASSERT_EQ(sizeof(CAMERA_3A_RECORD_T), r.size());
  // Scenario n sits n record sizes past the start of the ae or awb field, both in the record and
  // in the concatenated image. For example, AE scenario 2 starts at offsetof(ae) + 2 *
  // sizeof(AE_NVRAM_T).
  for (int n = 0; n < CAM_SCENARIO_NUM; n++) {
    EXPECT_TRUE(same(r, offsetof(CAMERA_3A_RECORD_T, ae) + n * sizeof(AE_NVRAM_T), ae,
                     n * sizeof(AE_NVRAM_T), sizeof(AE_NVRAM_T)))
        << "AE scenario " << n;
    EXPECT_TRUE(same(r, offsetof(CAMERA_3A_RECORD_T, awb) + n * sizeof(AWB_NVRAM_T), awb,
                     n * sizeof(AWB_NVRAM_T), sizeof(AWB_NVRAM_T)))
        << "AWB scenario " << n;
  }
  EXPECT_TRUE(same(r, offsetof(CAMERA_3A_RECORD_T, params), params, 0, params.size()));
}

TEST_P(TuningLibraryTest, ExposureTablesAreBuiltFromTheirHeadersAndRows) {
  const DataImages images(row().sensor);
  const std::vector<uint8_t> map = images.read("table_map.bin");
  const std::vector<uint8_t> headers = images.read("table_headers.bin");
  const std::vector<uint8_t> rowTables = images.read("row_tables.bin");
  const std::vector<uint8_t> records = images.read("ae_records.bin");
  const std::vector<uint8_t> index = images.read("ae_record_index.bin");
  const std::vector<uint8_t> block = images.read("block.bin");
  ASSERT_EQ(sizeof(AE_EXPOSURE_TABLES_T::map), map.size());
  // The headers image holds one 40-byte header per exposure table, the records image holds whole
  // 252-byte records, and the index holds one 4-byte record number per table.
  ASSERT_EQ(kExposureTables * kHeaderImageSize, headers.size());
  ASSERT_EQ(0u, rowTables.size() % (kExposureRows * sizeof(AE_EXPOSURE_ROW_T)));
  ASSERT_EQ(0u, records.size() % 252);
  ASSERT_EQ(kExposureTables * 4u, index.size());
  ASSERT_EQ(1022u, block.size());

  // The expected record, put together here from the images.
  std::vector<uint8_t> expected(sizeof(AE_EXPOSURE_TABLES_T), 0);
  // The map image fills the start of the expected record. Every byte not written below stays zero,
  // so unused rows and gaps must also be zero in the served record.
  memcpy(expected.data(), map.data(), map.size());
  const size_t rowTableSize = kExposureRows * sizeof(AE_EXPOSURE_ROW_T);
  for (int s = 0; s < kExposureTables; s++) {
    const size_t h = s * kHeaderImageSize;
    const size_t slot = offsetof(AE_EXPOSURE_TABLES_T, tables) + s * sizeof(AE_EXPOSURE_TABLE_T);
    // The row count sits at byte 4 of the header, after the ID, and limits how many rows are
    // copied from each row table.
    const int32_t rows = int32At(headers, h + 4);
    ASSERT_GE(rows, 0);
    ASSERT_LE(rows, kExposureRows);
    memcpy(&expected[slot], &headers[h], 32);  // ID, count, six parameters
    // Header bytes 32 and 36 name the row tables for the first and second parts of the slot. A
    // negative index leaves that part zero.
    const int32_t tables[2] = {int32At(headers, h + 32), int32At(headers, h + 36)};
    for (int k = 0; k < 2; k++) {
      if (tables[k] < 0) continue;
      // Example: row table index 3 needs at least four whole row tables in the image, that is (3 +
      // 1) * rowTableSize bytes.
      ASSERT_LE((tables[k] + 1) * rowTableSize, rowTables.size()) << "slot " << s;
      memcpy(&expected[slot + (k == 0 ? offsetof(AE_EXPOSURE_TABLE_T, first)
                                      : offsetof(AE_EXPOSURE_TABLE_T, second))],
             &rowTables[tables[k] * rowTableSize], rows * sizeof(AE_EXPOSURE_ROW_T));
    }
  }
  const int32_t one = 1;
  memcpy(&expected[offsetof(AE_EXPOSURE_TABLES_T, one)], &one, sizeof one);
  for (int i = 0; i < kExposureTables; i++) {
    const int32_t r = int32At(index, i * 4);
    ASSERT_GE(r, 0);
    // Record r occupies bytes r * 252 to (r + 1) * 252 of the records image, and is copied into
    // position i of the records field for table i.
    ASSERT_LE((r + 1) * 252u, records.size());
    memcpy(&expected[offsetof(AE_EXPOSURE_TABLES_T, records) + i * 252], &records[r * 252], 252);
  }
  memcpy(&expected[offsetof(AE_EXPOSURE_TABLES_T, block)], block.data(), block.size());

  const std::vector<uint8_t> served = lib_->record(4, sizeof(AE_EXPOSURE_TABLES_T));
  ASSERT_EQ(expected.size(), served.size());
  // Comparing byte by byte with ASSERT stops at the first difference and reports its offset,
  // instead of printing both whole vectors.
  for (size_t i = 0; i < expected.size(); i++) {
    ASSERT_EQ(expected[i], served[i]) << "first difference at byte " << i;
  }
}

// Without the flicker export the library must not offer the lookup, and nothing more is checked.
TEST_P(TuningLibraryTest, EachPairGetsTheSetItsTableSelects) {
  if (!row().flicker) {
    EXPECT_EQ(nullptr, lib_->flickerParaFunc);
    return;
  }
  const DataImages images(row().sensor);
  const std::vector<uint8_t> sets = images.read("flicker_sets.bin");
  const std::vector<uint8_t> select = images.read("flicker_select.bin");
  ASSERT_EQ(0u, sets.size() % sizeof(FLICKER_PARA_T));
  // The select image is one int32 set index per (mode, binRatio) pair.
  ASSERT_EQ(kFlickerModes * kFlickerBinRatios * 4u, select.size());
  auto fn = lib_->flickerPara();
  for (int mode = 0; mode < kFlickerModes; mode++) {
    for (int bin = 1; bin <= kFlickerBinRatios; bin++) {
      // The index is mode-major with binRatio last. With two bin ratios, mode 3 and ratio 2 is
      // word 3 * 2 + 1 = 7, at byte 28.
      const int32_t set = int32At(select, (mode * kFlickerBinRatios + bin - 1) * 4);
      ASSERT_GE(set, 0);
      ASSERT_LE((set + 1) * sizeof(FLICKER_PARA_T), sets.size());
      std::vector<uint8_t> out(sizeof(FLICKER_PARA_T));
      ASSERT_EQ(0u, fn(mode, bin, out.data()));
      EXPECT_TRUE(same(out, 0, sets, set * sizeof(FLICKER_PARA_T), out.size()))
          << "mode " << mode << " binRatio " << bin;
    }
  }
}

}  // namespace
}  // namespace camtest
