// Picture modes, scenarios, strength scaling and the index getters over the
// built-in parameter table, and the registers the worker composes from the
// customised tables.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <vector>

#include "pq_fixture.h"

namespace pqtest {
namespace {

using Fields = std::array<uint32_t, 14>;

// Flattens the index record into 14 words in a fixed order (shp, sat, partialY, hue 0..3, sat
// 0..3, contrast, brightness, ccorrIndex). The positions matter later: 0 and 1 are sharpness and
// saturation, 7..10 the saturation adjustments, 11 contrast, 12 brightness.
Fields fields(const dispPQIndexParams& p) {
  return {p.shpGain,   p.satGain,   p.partialY,  p.hueAdj[0], p.hueAdj[1], p.hueAdj[2], p.hueAdj[3],
          p.satAdj[0], p.satAdj[1], p.satAdj[2], p.satAdj[3], p.contrast,  p.brightness, p.ccorrIndex};
}

// The built-in table's entries.
const Fields kEntry[7] = {
    {2, 4, 0, 9, 9, 12, 12, 0, 6, 10, 10, 4, 4, 0},      {3, 4, 0, 9, 9, 12, 12, 0, 6, 12, 12, 4, 4, 0},
    {2, 4, 0, 9, 9, 12, 12, 0, 6, 10, 10, 4, 4, 0},      {2, 9, 0, 9, 9, 12, 12, 16, 16, 16, 16, 4, 4, 0},
    {3, 9, 0, 9, 9, 12, 12, 16, 16, 18, 18, 4, 4, 0},    {2, 4, 0, 9, 9, 12, 12, 0, 6, 10, 10, 4, 4, 0},
    {2, 9, 0, 9, 9, 12, 12, 16, 16, 16, 16, 4, 4, 0},
};

// Runs the service on its built-in parameter table. The customisation library is deleted from the
// handset image before the service starts, so the start-up bypass log line appears and the getters
// read built-in entries.
class BuiltInModel : public PQService {
 protected:
  void SetUp() override {
    PQService::SetUp();
    // Must come before startService; afterwards the service would already be running with the
    // library present.
    removeCustomisation();
    startService();
  }
  enum Getter { MappedColor, MappedTDSHP, Color, TDSHP };
  // Each getter is called with the scenario and 0. The HIDL callback fills `out` before the getter
  // returns. If the callback never ran, the all-zero default would fail the comparison.
  Fields get(Getter g, int scenario) {
    Fields out{};
    auto cb = [&](Result r, const dispPQIndexParams& p) {
      EXPECT_EQ(Result::OK, r);
      out = fields(p);
    };
    switch (g) {
      case MappedColor: pq_->getMappedColorIndex(scenario, 0, cb); break;
      case MappedTDSHP: pq_->getMappedTDSHPIndex(scenario, 0, cb); break;
      case Color: pq_->getColorIndex(scenario, 0, cb); break;
      case TDSHP: pq_->getTDSHPIndex(scenario, 0, cb); break;
    }
    return out;
  }
};

TEST_F(BuiltInModel, TheBypassIsLoggedOnce) {
  ASSERT_TRUE(waitForLog("bypass init config"));
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] can't open libpqcustom.so, bypass init config\n"));
}

// Each case pairs a mode and scenario with the built-in entry it reads. Mode 0 maps scenario 2 to
// entry 0, scenarios 1 and 4 to entry 1, and 3 and 5 to entry 2. Mode 1 uses entries 3..5, so
// scenario 2 gives 3, 4 gives 4 and 5 gives 5. Scenarios outside 1..5 fall back to the mode's
// first entry (77 gives 0, 9 gives 3). Modes other than 0 and 1 (9, -1) read entry 0.
TEST_F(BuiltInModel, IndexGettersPickTheViewEntryOfTheScenarioSlot) {
  struct Case {
    int mode;
    int scenario;
    int entry;
  } cases[] = {
      {0, 2, 0}, {0, 1, 1}, {0, 4, 1}, {0, 3, 2}, {0, 5, 2}, {0, 0, 0}, {0, 77, 0}, {0, -5, 0},
      {1, 2, 3}, {1, 4, 4}, {1, 5, 5}, {1, 9, 3}, {9, 1, 0}, {-1, 3, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Result::OK, pq_->setPQMode(c.mode, 0));
    for (Getter g : {MappedColor, MappedTDSHP, Color, TDSHP}) {
      // For modes 0 and 1, all four getters agree: no strength scaling applies outside user mode.
      EXPECT_EQ(kEntry[c.entry], get(g, c.scenario)) << "mode " << c.mode << " scenario " << c.scenario;
    }
  }
}

// In user mode the mapped getters scale shp, sat, satAdj1..3, contrast and brightness (positions
// 0, 1, 8..12) by the scenario's ratio, using integer division. Scenario 3 at 20 gives sat 4 * 20
// / 100 = 0 and satAdj1 16 * 20 / 100 = 3. Hue, partialY, satAdj0 and ccorrIndex are never scaled.
// Scenarios 0 and 42 take the 80 ratio.
TEST_F(BuiltInModel, UserModeIsScaledByTheScenariosStrength) {
  ASSERT_EQ(Result::OK, pq_->setPQMode(2, 0));
  // Ratios 80, 100, 20 over entry 6 as the properties leave it (2, 4, 4, 4).
  Fields user = {2, 4, 0, 9, 9, 12, 12, 16, 16, 16, 16, 4, 4, 0};
  struct Case {
    int scenario;
    int ratio;
  } cases[] = {{2, 80}, {1, 100}, {4, 100}, {3, 20}, {5, 20}, {0, 80}, {42, 80}};
  for (const Case& c : cases) {
    Fields scaled = user;
    for (int i : {0, 1, 8, 9, 10, 11, 12}) scaled[i] = user[i] * c.ratio / 100;
    EXPECT_EQ(scaled, get(MappedColor, c.scenario)) << c.scenario;
    EXPECT_EQ(scaled, get(MappedTDSHP, c.scenario)) << c.scenario;
    // The unmapped getter returns the user values untouched at every ratio.
    EXPECT_EQ(user, get(Color, c.scenario)) << "unscaled, scenario " << c.scenario;
  }
  EXPECT_EQ(2u, log_.count("[PQ_SERVICE] invalid scenario 42\n"));  // the two mapped getters
}

TEST_F(BuiltInModel, UserModeFromTheBuiltInEntryAsThePartWorksIt) {
  // The properties hold entry 6's own values: shp 2, gsat 9, contrast 4, bright 4.
  property_set("persist.vendor.sys.pq.gsatidx", "9");
  ASSERT_EQ(Result::OK, pq_->setPQMode(2, 0));
  Fields mapped = get(MappedColor, 2);
  EXPECT_EQ(1u, mapped[0]);   // shp 2 * 80 / 100
  EXPECT_EQ(7u, mapped[1]);   // gsat 9 * 80 / 100
  // satAdj0 stays at 16, while satAdj1..3 become 16 * 80 / 100 = 12 after truncation.
  EXPECT_THAT(std::vector<uint32_t>(mapped.begin() + 7, mapped.begin() + 11), testing::ElementsAre(16, 12, 12, 12));
  // Contrast and brightness both go from 4 to 4 * 80 / 100 = 3.
  EXPECT_EQ(3u, mapped[11]);
  EXPECT_EQ(3u, mapped[12]);
  // With every property equal to entry 6's values, the unscaled user entry is exactly entry 6.
  EXPECT_EQ(kEntry[6], get(Color, 2));
}

// setPQIndex's arguments, in order, are level, scenario, a third value, index and step. The
// scenario decides which of the mode's entries is changed.
TEST_F(BuiltInModel, SetPQIndexChangesTheModesFirstEntryAndCopies) {
  ASSERT_EQ(Result::OK, pq_->setPQMode(0, 0));
  ASSERT_EQ(Result::OK, pq_->setPQIndex(5, 1, 1, 3, 0));  // hue skin = 5, copied into entry 1
  Fields e0 = kEntry[0];
  e0[4] = 5;
  // In mode 0, scenario 2 reads entry 0 and now shows the new hue value.
  EXPECT_EQ(e0, get(Color, 2));
  // Scenario 1 reads entry 1, which now equals the whole of entry 0, sharpness 2 included. Entry 1
  // had 3 before, so the entire entry was copied, not just the changed field.
  EXPECT_EQ(e0, get(Color, 1));
  // Scenario 3 reads entry 2, which the copy left alone.
  EXPECT_EQ(kEntry[2], get(Color, 3));

  log_.clear();
  // An out-of-range level still returns OK; it is only logged, and the entry is unchanged.
  EXPECT_EQ(Result::OK, pq_->setPQIndex(12, 0, 0, 0, 0));  // sharpness 12 is out of range
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] setPQIndex SET_PQ_SHP_GAIN out of range...[12]\n"));
  EXPECT_EQ(e0, get(Color, 2));
  // A level of -1 is compared as a very large unsigned number and rejected, so contrast (index 9)
  // keeps its value.
  EXPECT_EQ(Result::OK, pq_->setPQIndex(-1, 0, 0, 9, 0));  // negative levels compare unsigned
  EXPECT_EQ(e0, get(Color, 2));

  // The four levels with a property write it.
  struct Level {
    // The index argument given to setPQIndex.
    int index;
    int level;
    // The Fields position the index writes, e.g. index 4 lands in position 5 and index 8 in
    // position 10.
    int field;
    // The persisted property for this level, or null when the level has none.
    const char* property;
  } levels[] = {{0, 11, 0, "persist.vendor.sys.pq.shp.idx"},     {1, 9, 1, "persist.vendor.sys.pq.gsatidx"},
                {2, 7, 2, nullptr},                              {4, 18, 5, nullptr},
                {8, 0, 10, nullptr},                             {9, 1, 11, "persist.vendor.sys.pq.contrastidx"},
                {10, 2, 12, "persist.vendor.sys.pq.brightidx"}};
  for (const Level& l : levels) {
    ASSERT_EQ(Result::OK, pq_->setPQIndex(l.level, 0, 0, l.index, 0));
    // e0 accumulates every level written so far, so each check also confirms the earlier writes
    // survived.
    e0[l.field] = l.level;
    EXPECT_EQ(e0, get(Color, 2)) << l.index;
    if (l.property) {
      // The property holds the level followed by a newline.
      EXPECT_EQ(std::to_string(l.level) + "\n", property(l.property));
    }
  }
}

// setPQIndex refuses scenarios 3 and -1 with UNAVAILABLE. setDISPScenario instead returns OK for
// scenario 7 but keeps the previous scenario, as its debug line shows.
TEST_F(BuiltInModel, ScenariosOutsideTheRangeAreRefusedOrKept) {
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setPQIndex(1, 3, 0, 0, 0));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setPQIndex(1, -1, 0, 0, 0));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] setPQIndex: scenario[3] out of range"));
  ASSERT_EQ(Result::OK, pq_->setPQMode(1, 0));
  ASSERT_EQ(Result::OK, pq_->setDISPScenario(1, 0));
  log_.clear();
  ASSERT_EQ(Result::OK, pq_->setDISPScenario(7, 0));  // keeps scenario 1
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] PQService : m_PQScenario = 1, m_PQMode = 1\n"));
}

TEST_F(BuiltInModel, PictureModeIsPersistedAndLogged) {
  // Mode 7 is also accepted, persisted and logged once. It additionally logs as an unknown picture
  // mode and selects gamma index 7.
  for (int mode : {1, 2, 0, 7}) {
    log_.clear();
    EXPECT_EQ(Result::OK, pq_->setPQMode(mode, 0));
    EXPECT_EQ(std::to_string(mode) + "\n", property("persist.vendor.sys.pq.picmode"));
    EXPECT_EQ(1u, log_.count("[PQ_SERVICE] property set... picture mode[" + std::to_string(mode) + "]"));
  }
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] unknown picture mode!!"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] setGammaIdx[7]"));
}

// The registers the worker writes, worked out from the customisation library's
// tables by their word positions in the colour index table.
class CustomisedModel : public PQService {
 protected:
  // Leaves the customisation library in place. The test waits for the worker's user-defined
  // configuration to finish, then opens the same library from the host path to read its tables as
  // the expected values.
  void SetUp() override {
    PQService::SetUp();
    startService();
    ASSERT_TRUE(waitForLog("[PQ_SERVICE] threadLoop config User_Def PQ... end"));
    std::string path = handset_->hostPath("/vendor/" KV_LIBDIR "/libpqcustom.so");
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Parameter entries of 14 words each, in the same order as Fields; p[1] is satGain, p[11]
    // contrast, and so on.
    table_ = static_cast<const uint32_t*>(dlsym(lib, "pqparam_table"));
    index_ = static_cast<const int32_t*>(dlsym(lib, "primary_pqindex"));
    ASSERT_NE(table_, nullptr);
    ASSERT_NE(index_, nullptr);
  }
  // The 139 driver words for parameter entry `e` of the customised table.
  std::vector<uint32_t> expectedRegisters(int e) const {
    // Entry e starts at word 14 * e, so entry 3 starts at word 42.
    const uint32_t* p = table_ + 14 * e;
    std::vector<uint32_t> w;
    // Appends the rowWords words of row `row` of a sub-table that starts at `first`. For example,
    // satAdj1 = 6 of SKIN_TONE_S copies words 475 + 40 * 6 = 715 through 754. The rows are
    // unchecked, so entries must hold in-range indices.
    auto rows = [&](int first, int rowWords, uint32_t row) {
      for (int i = 0; i < rowWords; i++) w.push_back(static_cast<uint32_t>(index_[first + rowWords * row + i]));
    };
    // The spans add up to 1+1+1+16+15+40+30+15+3+8+6+3 = 139 words, pushed in register order. The
    // starts imply 10 rows for the first four sub-tables and 19 for the others, e.g. (475 - 190) /
    // 15 = 19.
    rows(0, 1, p[1]);      // GLOBAL_SAT[satGain]
    rows(10, 1, p[11]);    // CONTRAST[contrast]
    rows(20, 1, p[12]);    // BRIGHTNESS[brightness]
    rows(30, 16, p[2]);    // PARTIAL_Y[partialY]
    rows(190, 15, p[7]);   // PURP_TONE_S[satAdj0]
    rows(475, 40, p[8]);   // SKIN_TONE_S[satAdj1]
    rows(1235, 30, p[9]);  // GRASS_TONE_S[satAdj2]
    rows(1805, 15, p[10]); // SKY_TONE_S[satAdj3]
    rows(2090, 3, p[3]);   // PURP_TONE_H[hueAdj0]
    rows(2147, 8, p[4]);   // SKIN_TONE_H[hueAdj1]
    rows(2299, 6, p[5]);   // GRASS_TONE_H[hueAdj2]
    rows(2413, 3, p[6]);   // SKY_TONE_H[hueAdj3]
    return w;
  }
  std::vector<uint32_t> deviceRegisters() const {
    // Reads the simulated display's last colour-register write and compares its first 139 words,
    // which assumes the register record holds at least that many.
    DISPLAY_COLOR_REG_T regs = display_->state().colorRegisters;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&regs);
    return std::vector<uint32_t>(words, words + 139);
  }
  // Both pointers point into the library's data and stay valid while it remains loaded.
  const uint32_t* table_ = nullptr;
  const int32_t* index_ = nullptr;
};

TEST_F(CustomisedModel, TheColourIndexTableReachesTheDeviceAtStart) {
  ASSERT_TRUE(display_->state().haveColorIndex);
  DISPLAY_PQ_T sent = display_->state().colorIndex;
  // The whole colour index record the service sent at start-up matches the library's table byte
  // for byte.
  EXPECT_EQ(0, memcmp(&sent, index_, sizeof sent));
}

TEST_F(CustomisedModel, EachModeWritesTheRegistersOfItsEntry) {
  struct Case {
    int mode;
    int entry;  // of the customised table
  } cases[] = {{1, 3}, {0, 0}};
  for (const Case& c : cases) {
    // The count is taken before the mode change, so the wait is for a new register write rather
    // than the start-up frame.
    uint64_t writes = display_->count(DISP_IOCTL_SET_COLOR_REG);
    ASSERT_EQ(Result::OK, pq_->setPQMode(c.mode, 0));
    ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_COLOR_REG, writes + 1, 20s));
    EXPECT_EQ(expectedRegisters(c.entry), deviceRegisters()) << "mode " << c.mode;
  }
}

TEST_F(CustomisedModel, OutOfRangeUserIndicesReadTheLastRow) {
  // Indices from properties are not range-checked by the model; the
  // composition reads the last row instead of past the table.
  property_set("persist.vendor.sys.pq.gsatidx", "100000");
  // In user mode the saturation row comes from a huge index and contrast from text that does not
  // parse.
  property_set("persist.vendor.sys.pq.contrastidx", "oops");  // not a number: row 0
  uint64_t writes = display_->count(DISP_IOCTL_SET_COLOR_REG);
  ASSERT_EQ(Result::OK, pq_->setPQMode(2, 0));
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_COLOR_REG, writes + 1, 20s));
  std::vector<uint32_t> regs = deviceRegisters();
  // Register word 0 is GLOBAL_SAT and word 1 is CONTRAST, in the order expectedRegisters builds
  // them. The saturation table has 10 rows, so its last row is word 9.
  EXPECT_EQ(static_cast<uint32_t>(index_[9]), regs[0]);    // GLOBAL_SAT's last row
  EXPECT_EQ(static_cast<uint32_t>(index_[10]), regs[1]);   // CONTRAST row 0
}

}  // namespace
}  // namespace pqtest

namespace pqtest {
namespace {

// The table areas start at word 12800 of the tuning block, each 4096 words long. Area a therefore
// starts at 12800 + 4096 * a: area 4 at 29184 and area 5 at 33280.
TEST_F(CustomisedModel, EngineTablesAreCopiedIntoTheTuningBlock) {
  ASSERT_TRUE(waitForAshmem());
  constexpr int kAreas = 12800;  // first word of table area 0
  std::vector<int32_t> color = tuningWords(kAreas + 4096 * 5, 2506);
  // The colour index table is 2506 words, ending below area 5's 4096.
  EXPECT_EQ(0, memcmp(color.data(), index_, 2506 * 4)) << "colour index table in area 5";
  std::string path = handset_->hostPath("/vendor/" KV_LIBDIR "/libpqcustom.so");
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  const void* tdshp = dlsym(lib, "tdshpindex");
  ASSERT_NE(tdshp, nullptr);
  std::vector<int32_t> sharpness = tuningWords(kAreas + 4096 * 4, 1752);
  EXPECT_EQ(0, memcmp(sharpness.data(), tdshp, 1752 * 4)) << "sharpness index table in area 4";
  // The engines' records: every copied range of areas 0..2 holds data, area 3 none.
  struct Range {
    int area, first, words;
  } ranges[] = {{0, 0, 56}, {0, 972, 13}, {1, 0, 65}, {1, 2386, 13}, {2, 0, 87}, {2, 87, 87}};
  for (const Range& r : ranges) {
    std::vector<int32_t> w = tuningWords(kAreas + 4096 * r.area + r.first, r.words);
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](int32_t v) { return v != 0; }))
        << "area " << r.area << " at " << r.first;
  }
  std::vector<int32_t> unused = tuningWords(kAreas + 4096 * 3, 4096);
  EXPECT_TRUE(std::all_of(unused.begin(), unused.end(), [](int32_t v) { return v == 0; }));
  // Each table load logs its own debug line.
  for (const char* line : {"[PQ_SERVICE] loadRSZTable:0\n", "[PQ_SERVICE] loadDSTable:0\n",
                           "[PQ_SERVICE] loadDCTable:0\n", "[PQ_SERVICE] load tdshpindex...\n",
                           "[PQ_SERVICE] loadTDSHPTable:0\n", "[PQ_SERVICE] loadCOLORTable:0\n"}) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, line)) << line;
  }
}

}  // namespace
}  // namespace pqtest

namespace pqtest {
namespace {

// Each span of the engines' records lands at its word offset of its area: the
// words that start and end each span are the ones of the record's layout
// (scaler registers: enable, source size, destination size, 4 taps; detail
// kernels: symmetric, 256 in all, largest at the centre; the level tables).
TEST_F(CustomisedModel, EngineTableSpansSitAtTheirOffsets) {
  ASSERT_TRUE(waitForAshmem());
  constexpr int kAreas = 12800;
  auto area = [&](int a, int first, int count) { return tuningWords(kAreas + 4096 * a + first, count); };
  // A 56-word scaler record. It has enable 1, source 1080x2160 and a destination scaled by the
  // zoom, e.g. 130% gives 1404x2808. Word 7 holds 4 taps, and from word 8 come 12 phases of 4
  // coefficients each summing to 256, ending at word 55.
  auto expectScaler = [](const std::vector<int32_t>& r, int zoomPercent, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(1, r[0]);
    EXPECT_EQ(1080, r[1]);
    EXPECT_EQ(2160, r[2]);
    EXPECT_EQ(1080 * zoomPercent / 100, r[3]);
    EXPECT_EQ(2160 * zoomPercent / 100, r[4]);
    EXPECT_EQ(4, r[7]);
    for (int p = 0; p < 12; p++) EXPECT_EQ(256, r[8 + 4 * p] + r[9 + 4 * p] + r[10 + 4 * p] + r[11 + 4 * p]) << p;
  };
  // A 25-word kernel that mirrors around word 12, where its strictly largest value sits; its words
  // sum to 256.
  auto expectKernel = [](const std::vector<int32_t>& k, const std::string& where) {
    SCOPED_TRACE(where);
    int sum = 0;
    for (int i = 0; i < 25; i++) {
      sum += k[static_cast<size_t>(i)];
      EXPECT_EQ(k[static_cast<size_t>(i)], k[static_cast<size_t>(24 - i)]) << i;
      if (i != 12) {
        EXPECT_LT(k[static_cast<size_t>(i)], k[12]) << i;
      }
    }
    EXPECT_EQ(256, sum);
  };
  // Resizer (area 0): defaults at 0, kernel at 56, 11 zoom levels at 81 and
  // 697, the zoom table at 972.
  expectScaler(area(0, 0, 56), 100, "default scaler");
  expectKernel(area(0, 56, 25), "default kernel");
  for (int level = 0; level < 11; level++) {
    // The 11 zoom scalers follow the default kernel at 56 + 25 = 81 and end at 81 + 56 * 11 = 697,
    // where the 11 kernels start. Those end at 697 + 25 * 11 = 972, the zoom table's first word.
    expectScaler(area(0, 81 + 56 * level, 56), 100 + 10 * level, "zoom scaler " + std::to_string(level));
    expectKernel(area(0, 697 + 25 * level, 25), "zoom kernel " + std::to_string(level));
  }
  std::vector<int32_t> zoom = area(0, 972, 13);
  // The zoom table holds a count of 11, a 0, then 100, 110, ... 200; 972 + 13 = 985 is the first
  // word after it.
  EXPECT_EQ(11, zoom[0]);
  EXPECT_EQ(0, zoom[1]);
  for (int level = 0; level < 11; level++) EXPECT_EQ(100 + 10 * level, zoom[static_cast<size_t>(2 + level)]);
  EXPECT_EQ(0, area(0, 985, 1)[0]) << "nothing after the zoom table";
  // Detail sharpness (area 1): 11 register sets at 65, 11 hardware sets at
  // 780, the level table at 2386.
  for (int level = 0; level < 11; level++) {
    SCOPED_TRACE(level);
    // Register sets of 65 words follow a 65-word default set. At level 4 the prefix is 1, 48, 72,
    // 2, 6, 8, 6, 192, 255.
    std::vector<int32_t> reg = area(1, 65 + 65 * level, 65);
    EXPECT_EQ((std::vector<int32_t>{1, 16 + 8 * level, 24 + 12 * level, 2, 4 + level / 2, 8, 6, 160 + 8 * level, 255}),
              std::vector<int32_t>(reg.begin(), reg.begin() + 9));
    // Hardware sets of 146 words start at 780 = 65 + 65 * 11 and end at 780 + 146 * 11 = 2386, the
    // level table. At level 4 the second word is 4 and word 145 is 96.
    std::vector<int32_t> hw = area(1, 780 + 146 * level, 146);
    EXPECT_EQ((std::vector<int32_t>{1, level, 8, 12, 16, 20, 24, 28, 32, 36, 64}),
              std::vector<int32_t>(hw.begin(), hw.begin() + 11));
    EXPECT_EQ(64 + level * 8, hw[145]) << "the last band's last point";
  }
  std::vector<int32_t> levels = area(1, 2386, 13);
  EXPECT_EQ(11, levels[0]);
  EXPECT_EQ(4, levels[1]);
  // The level table holds a count of 11 and a 4, then 0, 20, ... 200.
  for (int level = 0; level < 11; level++) EXPECT_EQ(20 * level, levels[static_cast<size_t>(2 + level)]);
  EXPECT_EQ(0, area(1, 2399, 1)[0]) << "nothing after the level table";
}

}  // namespace
}  // namespace pqtest
