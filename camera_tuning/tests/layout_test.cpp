// The records as the camera stack reads them, per library of the build.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "fixture.h"

namespace camtest {
namespace {

// Reads four bytes at offset in host byte order through memcpy, so offset need not be aligned; the
// caller keeps offset + 4 within v, since nothing here checks it.
uint32_t word(const std::vector<uint8_t>& v, size_t offset) {
  uint32_t w;
  memcpy(&w, v.data() + offset, sizeof w);
  return w;
}

// True when every byte from index from to the end is zero; from equal to v.size() is an empty
// range and gives true, and from must not exceed v.size().
bool zeroFrom(const std::vector<uint8_t>& v, size_t from) {
  return std::all_of(v.begin() + from, v.end(), [](uint8_t b) { return b == 0; });
}

// Slot IDs of a library that fills all fifty slots with tables.
std::vector<int32_t> fullSlotIds() {
  // The ids run 0 to 12, then the even values 14 to 20, then 22 to 54: 13 + 4 + 33 = 50 entries,
  // in slot order.
  std::vector<int32_t> ids;
  for (int i = 0; i <= 12; i++) ids.push_back(i);
  for (int i : {14, 16, 18, 20}) ids.push_back(i);
  for (int i = 22; i <= 54; i++) ids.push_back(i);
  return ids;
}

// How many trailing exposure-table slots a sensor leaves empty; a sensor not listed fills every
// slot, so it gets 0.
int emptySlots(const std::string& sensor) {
  if (sensor == "gc5025mipiraw") return 4;
  if (sensor == "gc5025submipiraw" || sensor == "gc2385submipiraw") return 5;
  if (sensor == "s5k3h2yxmipiraw") return 23;
  return 0;
}

TEST_P(TuningLibraryTest, The3ARecordIsAssembledFromTheAccessors) {
  // Kind 1 is asked for at exactly the struct's size; a refused request comes back empty, and the
  // size assertion then stops the test before any offset is read.
  const std::vector<uint8_t> r = lib_->record(1, sizeof(CAMERA_3A_RECORD_T));
  ASSERT_EQ(sizeof(CAMERA_3A_RECORD_T), r.size());
  EXPECT_EQ(1u, word(r, 0));
  EXPECT_EQ(row().id, word(r, 4));
  if (row().library == "rawtune_gc5005sub") {
    EXPECT_EQ(20486u, word(r, 4));
  }
  for (int n = 0; n < CAM_SCENARIO_NUM; n++) {
    // Each scenario's accessors are found by mangled name, and their records must byte-equal the
    // copies at ae + n * sizeof(AE_NVRAM_T) and awb + n * sizeof(AWB_NVRAM_T), so scenario 2's AE
    // copy starts two records past the field's offset.
    auto ae = reinterpret_cast<AeAccessor>(
        dlsym(lib_->handle, aeAccessorSymbol(row().sensor, n).c_str()));
    auto awb = reinterpret_cast<AwbAccessor>(
        dlsym(lib_->handle, awbAccessorSymbol(row().sensor, n).c_str()));
    ASSERT_NE(nullptr, ae) << aeAccessorSymbol(row().sensor, n);
    ASSERT_NE(nullptr, awb) << awbAccessorSymbol(row().sensor, n);
    EXPECT_EQ(0, memcmp(r.data() + offsetof(CAMERA_3A_RECORD_T, ae) + n * sizeof(AE_NVRAM_T), &ae(),
                        sizeof(AE_NVRAM_T)))
        << "AE scenario " << n;
    EXPECT_EQ(0, memcmp(r.data() + offsetof(CAMERA_3A_RECORD_T, awb) + n * sizeof(AWB_NVRAM_T),
                        &awb(), sizeof(AWB_NVRAM_T)))
        << "AWB scenario " << n;
    // The same address from two calls shows the accessor returns one fixed object, not a fresh one
    // per call.
    EXPECT_EQ(&ae(), &ae()) << "one AE record per scenario";
    EXPECT_EQ(&awb(), &awb());
    // Scenario 0 has no earlier record to differ from, so the distinct-address check starts at 1.
    if (n > 0) {
      auto first = reinterpret_cast<AeAccessor>(
          dlsym(lib_->handle, aeAccessorSymbol(row().sensor, 0).c_str()));
      EXPECT_NE(&first(), &ae()) << "scenario " << n << " has its own record";
    }
  }
  EXPECT_TRUE(zeroFrom(r, offsetof(CAMERA_3A_RECORD_T, zero))) << "680-byte zero tail";

  // The parameters open with the white-balance gain triples {red, 512, blue}.
  const size_t params = offsetof(CAMERA_3A_RECORD_T, params);
  // The first parameter word counts the triples, each three words (12 bytes) after that count:
  // triple 2 has red at params + 28, the 512 at params + 32 and blue at params + 36.
  const uint32_t triples = word(r, params);
  EXPECT_GE(triples, 1u);
  EXPECT_LE(triples, 64u);
  // The i < 64 bound keeps reads inside 64 triples even after the count check has failed, since
  // EXPECT does not stop the test.
  for (uint32_t i = 0; i < triples && i < 64; i++) {
    const size_t at = params + 4 + i * 12;
    EXPECT_EQ(512u, word(r, at + 4)) << "triple " << i;
    // Red and blue must each lie in 256..4096 inclusive.
    for (size_t c : {at, at + 8}) {
      EXPECT_GE(word(r, c), 256u) << "triple " << i;
      EXPECT_LE(word(r, c), 4096u) << "triple " << i;
    }
  }
}

TEST_P(TuningLibraryTest, ConstantImagesBeginAsTheConsumerExpects) {
  // Each constant image is requested at its full size, and every byte past its used length must be
  // zero.
  const std::vector<uint8_t> k0 = lib_->record(0, kIspImageSize);
  ASSERT_EQ(kIspImageSize, k0.size());
  EXPECT_EQ(1u, word(k0, 0));
  EXPECT_EQ(row().id, word(k0, 4));
  EXPECT_TRUE(zeroFrom(k0, kIspImageUsed));

  const std::vector<uint8_t> k2 = lib_->record(2, kShadingImageSize);
  ASSERT_EQ(kShadingImageSize, k2.size());
  EXPECT_EQ(5u, word(k2, 0));
  EXPECT_EQ(664u, word(k2, 4));
  EXPECT_TRUE(zeroFrom(k2, kShadingImageUsed));

  const std::vector<uint8_t> k6 = lib_->record(6, kLensImageSize);
  ASSERT_EQ(kLensImageSize, k6.size());
  // The lens image's first word may be 0 or 1; the next three are fixed.
  EXPECT_LE(word(k6, 0), 1u);
  EXPECT_EQ(2u, word(k6, 4));
  EXPECT_EQ(20u, word(k6, 8));
  EXPECT_EQ(2000u, word(k6, 12));

  const std::vector<uint8_t> k10 = lib_->record(10, kFeatureImageSize);
  ASSERT_EQ(kFeatureImageSize, k10.size());
  static const std::set<std::string> zeroFeature = {"rawtune_gc2235sub", "rawtune_gc030a",
                                                    "rawtune_gc5005sub", "rawtune_gc2365main2",
                                                    "rawtune_gc2385sub"};
  // These libraries give an all-zero feature image; s5k3h2yx and every other library have two
  // fixed first words, checked in the branches below.
  if (zeroFeature.count(row().library)) {
    EXPECT_TRUE(zeroFrom(k10, 0));
  } else if (row().library == "rawtune_s5k3h2yx") {
    EXPECT_EQ(1632u, word(k10, 0));
    EXPECT_EQ(1224u, word(k10, 4));
  } else {
    EXPECT_EQ(2672u, word(k10, 0));
    EXPECT_EQ(2008u, word(k10, 4));
  }
}

TEST_P(TuningLibraryTest, ExposureTablesAreAssembledInTheirSlots) {
  const std::vector<uint8_t> bytes = lib_->record(4, sizeof(AE_EXPOSURE_TABLES_T));
  ASSERT_EQ(sizeof(AE_EXPOSURE_TABLES_T), bytes.size());
  // The bytes go into a value-initialised struct so fields are read through their own types rather
  // than out of the byte buffer.
  auto r = std::make_unique<AE_EXPOSURE_TABLES_T>();
  memcpy(r.get(), bytes.data(), sizeof *r);

  int used = 0;
  for (int i = 0; i < kTableMapRows; i++) {
    const AE_TABLE_MAP_ROW_T& m = r->map[i];
    EXPECT_EQ(0, m.reserved) << "map row " << i;
    // A key of -1 marks an unused map row; the others must count 1, 2, 3 in the order they appear,
    // so keys 1, -1, 2 pass and 1, 3 fails at the second.
    if (m.key != -1) {
      EXPECT_EQ(++used, m.key) << "map row " << i;
    }
  }
  EXPECT_GT(used, 0);

  const int empty = emptySlots(row().sensor);
  for (int s = 0; s < kExposureTables; s++) {
    const AE_EXPOSURE_TABLE_T& t = r->tables[s];
    // Empty slots are the last ones: with 4 empty, slots kExposureTables - 4 onward must hold
    // kEmptyTableId and no rows.
    const bool isEmpty = s >= kExposureTables - empty;
    EXPECT_GE(t.rows, 0) << "slot " << s;
    EXPECT_LE(t.rows, kExposureRows) << "slot " << s;
    if (isEmpty) {
      EXPECT_EQ(kEmptyTableId, t.id) << "slot " << s;
      EXPECT_EQ(0, t.rows) << "slot " << s;
    } else {
      EXPECT_NE(kEmptyTableId, t.id) << "slot " << s;
      EXPECT_GT(t.rows, 0) << "slot " << s;
    }
    // Both row arrays of a slot are checked: rows past t.rows must be all zero, and within the
    // count exposure never decreases.
    for (const AE_EXPOSURE_ROW_T* rows : {t.first, t.second}) {
      for (int i = 0; i < kExposureRows; i++) {
        const AE_EXPOSURE_ROW_T& e = rows[i];
        if (i >= t.rows) {
          EXPECT_TRUE(e.exposure == 0 && e.sensorGain == 0 && e.ispGain == 0 && e.reserved == 0)
              << "slot " << s << " row " << i << " beyond the count";
          continue;
        }
        EXPECT_EQ(0, e.reserved) << "slot " << s << " row " << i;
        if (i > 0) {
          EXPECT_LE(rows[i - 1].exposure, e.exposure) << "slot " << s << " row " << i;
        }
      }
    }
    EXPECT_THAT(std::vector<uint8_t>(t.zero, t.zero + 8), ::testing::Each(0)) << "slot " << s;
  }

  const std::vector<int32_t> full = fullSlotIds();
  if (row().sensor == "gc5005submipiraw" || row().sensor == "gc2365main2mipiraw" ||
      row().sensor == "gc5025submipiraw" || row().sensor == "gc2385submipiraw") {
    // For these four sensors each filled slot has the id at the same position in fullSlotIds, so
    // gc5025submipiraw, with 5 empty slots, is matched against all but the last 5 ids.
    for (int s = 0; s < kExposureTables - empty; s++)
      EXPECT_EQ(full[s], r->tables[s].id) << "slot " << s;
  }
  if (row().sensor == "gc5005submipiraw") {
    EXPECT_EQ(54, r->tables[kExposureTables - 1].id);
    const AE_EXPOSURE_TABLE_T& t = r->tables[0];
    ASSERT_GT(t.rows, 0);
    EXPECT_EQ(67, t.first[0].exposure);
    EXPECT_EQ(100002, t.first[t.rows - 1].exposure);
    EXPECT_EQ(1088, t.first[0].sensorGain);
    EXPECT_EQ(8192, t.first[t.rows - 1].sensorGain);
  }

  EXPECT_EQ(1, r->one);
  EXPECT_THAT(std::vector<uint8_t>(r->zero, r->zero + 6), ::testing::Each(0));
}

TEST_P(TuningLibraryTest, RepeatedRequestsGiveTheSameBytes) {
  for (const KindCase& k : kKinds) {
    // A refused kind gives two empty vectors, which compare equal, so this checks only that
    // repeated answers agree.
    if (k.recordSize == 0) continue;
    EXPECT_EQ(lib_->record(k.kind, k.minSize), lib_->record(k.kind, k.minSize))
        << "kind " << k.kind;
  }
}

}  // namespace
}  // namespace camtest
