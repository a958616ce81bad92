// The exports and the request handling of every library of the build.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <kv/logcapture.h>

#include <algorithm>
#include <cstring>

#include "fixture.h"

namespace camtest {

// Mirrors the library's per-kind table. For example, kind 3 needs 225288 bytes but copies nothing,
// and reserved kinds 5, 7 and 8 need nothing at all.
const KindCase kKinds[11] = {
    {0, 1039536, 1039536}, {1, 96504, 96504},   {2, 1050652, 1050652},
    {3, 225288, 0},        {4, 337072, 337072}, {5, 0, 0},
    {6, 70520, 70520},     {7, 0, 0},           {8, 0, 0},
    {9, 42928, 0},         {10, 42928, 42928},
};

namespace {

// Two different fill bytes. A byte the library writes reads the same in buffers filled with either
// value, while an unwritten byte keeps its own fill.
constexpr uint8_t kGuard = 0xA5;
constexpr uint8_t kOtherGuard = 0x5A;
// Buffers are allocated this much larger than the size passed, so any write past the stated size
// shows up as a changed guard.
constexpr uint32_t kSlack = 4096;  // bytes beyond the stated size, never written

// Casts plain ints, including out-of-range ones, to the enum, so invalid kinds reach the library
// unchanged.
uint32_t ask(NSFeature::GetDefaultDataFn fn, int kind, void* buffer, uint32_t size) {
  return fn(static_cast<CAMERA_DATA_TYPE_ENUM>(kind), buffer, size);
}

// Checks the half-open range [from, to); an empty range counts as true.
bool allEqual(const std::vector<uint8_t>& v, size_t from, size_t to, uint8_t value) {
  for (size_t i = from; i < to; i++) {
    if (v[i] != value) return false;
  }
  return true;
}

// Runs every TEST_P once per built library and names each instance after its library, so failures
// identify it.
INSTANTIATE_TEST_SUITE_P(Built, TuningLibraryTest, ::testing::ValuesIn(builtLibraries()),
                         [](const ::testing::TestParamInfo<LibraryRow>& info) {
                           return info.param.library;
                         });

TEST_P(TuningLibraryTest, KindsOutOfRangeAndNullBufferAreRefused) {
  auto fn = lib_->defaultData();
  std::vector<uint8_t> buffer(1100000 + kSlack, kGuard);
  // 11 is the first kind past the table. The large stated size makes sure any refusal comes from
  // the kind check, not the size check.
  for (int kind : {11, -1, 12, 1000, -1000}) {
    EXPECT_EQ(1u, ask(fn, kind, buffer.data(), 1100000)) << "kind " << kind;
  }
  EXPECT_TRUE(allEqual(buffer, 0, buffer.size(), kGuard));
  // A null buffer is refused both at the minimum size and far above it.
  for (const KindCase& k : kKinds) {
    EXPECT_EQ(1u, ask(fn, k.kind, nullptr, k.minSize)) << "kind " << k.kind;
    EXPECT_EQ(1u, ask(fn, k.kind, nullptr, 2000000)) << "kind " << k.kind;
  }
}

TEST_P(TuningLibraryTest, SizesBelowTheMinimumAreRefusedUntouched) {
  auto fn = lib_->defaultData();
  for (const KindCase& k : kKinds) {
    if (k.minSize == 0) continue;
    std::vector<uint8_t> buffer(k.minSize + kSlack, kGuard);
    // Both one byte below the minimum and zero must return 1 with no write. For example, kind 1 is
    // refused at 96503 bytes.
    EXPECT_EQ(1u, ask(fn, k.kind, buffer.data(), k.minSize - 1)) << "kind " << k.kind;
    EXPECT_EQ(1u, ask(fn, k.kind, buffer.data(), 0)) << "kind " << k.kind;
    EXPECT_TRUE(allEqual(buffer, 0, buffer.size(), kGuard)) << "kind " << k.kind;
  }
}

// At the minimum size and above: exactly the record is written, nothing past it.
TEST_P(TuningLibraryTest, EachKindCopiesExactlyItsRecord) {
  auto fn = lib_->defaultData();
  for (const KindCase& k : kKinds) {
    // Tries sizes at, just above and well above the minimum; the copied length must stay
    // recordSize in all three cases.
    for (uint32_t size : {k.minSize, k.minSize + 1, k.minSize + kSlack}) {
      std::vector<uint8_t> a(size + kSlack, kGuard);
      std::vector<uint8_t> b(size + kSlack, kOtherGuard);
      ASSERT_EQ(0u, ask(fn, k.kind, a.data(), size)) << "kind " << k.kind << " size " << size;
      ASSERT_EQ(0u, ask(fn, k.kind, b.data(), size)) << "kind " << k.kind << " size " << size;
      // Written bytes agree whatever the buffer held; the rest keeps its guard.
      EXPECT_TRUE(std::equal(a.begin(), a.begin() + k.recordSize, b.begin()))
          << "kind " << k.kind << " size " << size;
      // Everything after recordSize, including the slack, must keep its guard.
      EXPECT_TRUE(allEqual(a, k.recordSize, a.size(), kGuard)) << "kind " << k.kind;
      EXPECT_TRUE(allEqual(b, k.recordSize, b.size(), kOtherGuard)) << "kind " << k.kind;
    }
  }
}

TEST_P(TuningLibraryTest, KindsWithoutARecordWriteNothingEvenAtSizeZero) {
  auto fn = lib_->defaultData();
  uint8_t byte = kGuard;
  for (int kind : {5, 7, 8}) {
    // Reserved kinds succeed even at size 0 and leave the byte untouched.
    EXPECT_EQ(0u, ask(fn, kind, &byte, 0)) << "kind " << kind;
    EXPECT_EQ(0u, ask(fn, kind, &byte, 1)) << "kind " << kind;
    EXPECT_EQ(kGuard, byte);
  }
  std::vector<uint8_t> buffer(225288 + kSlack, kGuard);
  EXPECT_EQ(0u, ask(fn, 3, buffer.data(), 225288));
  // Kinds 3 and 9 still enforce their minimum to the exact byte, although they copy nothing.
  EXPECT_EQ(1u, ask(fn, 3, buffer.data(), 225287));
  EXPECT_EQ(0u, ask(fn, 9, buffer.data(), 42928));
  EXPECT_EQ(1u, ask(fn, 9, buffer.data(), 42927));
  EXPECT_TRUE(allEqual(buffer, 0, buffer.size(), kGuard));
}

TEST_P(TuningLibraryTest, OtherSensorTypesGetTheStubs) {
  // Type 0 is taken as the raw type here; every other value tried must yield a different function.
  auto raw = lib_->defaultDataFunc(0);
  std::vector<uint8_t> buffer(1100000, kGuard);
  for (int type : {1, 2, -1, 100}) {
    auto stub = lib_->defaultDataFunc(type);
    ASSERT_NE(nullptr, stub);
    EXPECT_NE(raw, stub) << "type " << type;
    for (const KindCase& k : kKinds) {
      // The stubs refuse with all bits set for every kind, including with a null buffer at size 0
      // and with kind 11.
      EXPECT_EQ(0xFFFFFFFFu, ask(stub, k.kind, buffer.data(), 1100000));
      EXPECT_EQ(0xFFFFFFFFu, ask(stub, k.kind, nullptr, 0));
    }
    EXPECT_EQ(0xFFFFFFFFu, ask(stub, 11, buffer.data(), 1100000));
    // flickerParaFunc is null when the library lacks the export, so the null-flicker check runs
    // only where the export exists.
    if (lib_->flickerParaFunc != nullptr) {
      auto nullFlicker = lib_->flickerParaFunc(type);
      ASSERT_NE(nullptr, nullFlicker);
      EXPECT_NE(lib_->flickerParaFunc(0), nullFlicker);
      EXPECT_EQ(0xFFFFFFFFu, nullFlicker(0, 1, buffer.data()));
      EXPECT_EQ(0xFFFFFFFFu, nullFlicker(10, 3, buffer.data()));
    }
  }
  // No stub wrote into the shared buffer.
  EXPECT_TRUE(allEqual(buffer, 0, buffer.size(), kGuard));
  // The raw functions are stable while the library is loaded.
  EXPECT_EQ(raw, lib_->defaultDataFunc(0));
}

TEST_P(TuningLibraryTest, FlickerExportAsTheTableSays) {
  if (row().flicker) {
    EXPECT_NE(nullptr, lib_->flickerParaFunc);
  } else {
    EXPECT_EQ(nullptr, lib_->flickerParaFunc) << "no getFlickerParaFunc in " << row().library;
    // Beyond the fixture's own lookup, dlsym on the handle confirms the symbol is absent from the
    // library itself.
    EXPECT_EQ(nullptr, dlsym(lib_->handle, "getFlickerParaFunc"));
  }
}

TEST_P(TuningLibraryTest, FlickerDomainOfTwentyPairs) {
  if (!row().flicker) {
    EXPECT_EQ(nullptr, lib_->flickerParaFunc) << row().library << " offers no flicker parameters";
    return;
  }
  auto fn = lib_->flickerPara();
  kv::LogCapture log;
  // The full domain is modes 0 to 9 with binRatio 1 and 2, and every pair must succeed.
  for (int mode = 0; mode < 10; mode++) {
    for (int bin = 1; bin <= 2; bin++) {
      FLICKER_PARA_T a, b;
      memset(&a, kGuard, sizeof a);
      memset(&b, kOtherGuard, sizeof b);
      ASSERT_EQ(0u, fn(mode, bin, &a)) << mode << "," << bin;
      ASSERT_EQ(0u, fn(mode, bin, &b)) << mode << "," << bin;
      // Outputs prefilled with two different guards must match, which shows every byte of the
      // record was written.
      EXPECT_EQ(0, memcmp(&a, &b, sizeof a)) << "all 140 bytes written for " << mode << "," << bin;
      char line[80];
      snprintf(line, sizeof line, "impGetFlickerPara(): mode(%d), binRatio(%d).", mode, bin);
      // Each request must be logged with its mode and ratio under the sensor tag.
      EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, row().sensor, line)) << line;
      const int32_t* w = a.words;
      // The first nine words must lie within 70 to 230 and strictly increase.
      for (int i = 0; i < 9; i++) {
        EXPECT_GE(w[i], 70);
        EXPECT_LE(w[i], 230);
        if (i > 0) {
          EXPECT_LT(w[i - 1], w[i]) << "word " << i;
        }
      }
      // Words 13 to 16, 25 to 28 and 29 to 32 must hold the same constants in every served set.
      EXPECT_THAT(std::vector<int32_t>(w + 13, w + 17),
                  ::testing::ElementsAre(-194, 4721, 381, -766));
      EXPECT_THAT(std::vector<int32_t>(w + 25, w + 29),
                  ::testing::ElementsAre(-162, 2898, 247, -642));
      EXPECT_THAT(std::vector<int32_t>(w + 29, w + 33), ::testing::ElementsAre(-30, 12, -30, 12));
      // Words 33 and 34 must lie within 0 to 4.
      for (int i : {33, 34}) {
        EXPECT_GE(w[i], 0);
        EXPECT_LE(w[i], 4);
      }
    }
  }
  // No pair in the domain may log the failure message.
  EXPECT_EQ(0u, log.count("failed to find prameters."));
}

TEST_P(TuningLibraryTest, FlickerPairsOutsideTheDomainFailUntouched) {
  if (!row().flicker) {
    EXPECT_EQ(nullptr, lib_->flickerParaFunc) << row().library << " offers no flicker parameters";
    return;
  }
  auto fn = lib_->flickerPara();
  // Each pair puts either mode (10, -1, 1000) or binRatio (0, 3, -1) just outside or well outside
  // the domain.
  const int pairs[][2] = {{10, 1}, {-1, 1}, {0, 0}, {0, 3},  {10, 2},
                          {-1, 2}, {9, 0},  {9, 3}, {0, -1}, {1000, 1}};
  for (const auto& p : pairs) {
    kv::LogCapture log;
    FLICKER_PARA_T out;
    memset(&out, kGuard, sizeof out);
    EXPECT_EQ(0xFFFFFFFFu, fn(p[0], p[1], &out)) << p[0] << "," << p[1];
    const auto* bytes = reinterpret_cast<const uint8_t*>(&out);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof out, [](uint8_t v) { return v == kGuard; }));
    char line[80];
    snprintf(line, sizeof line, "impGetFlickerPara(): mode(%d), binRatio(%d).", p[0], p[1]);
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, row().sensor, line)) << line;
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, row().sensor,
                             "impGetFlickerPara(): failed to find prameters."));
    // Exactly two log lines are expected: the request line and the failure line.
    EXPECT_EQ(2u, log.entries().size());
  }
  // No output record at all: refused, nothing written anywhere.
  kv::LogCapture log;
  // A valid pair with a null output must still fail and log the failure.
  EXPECT_EQ(0xFFFFFFFFu, fn(0, 1, nullptr));
  EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, row().sensor,
                           "impGetFlickerPara(): failed to find prameters."));
}

}  // namespace
}  // namespace camtest
