// Flicker selection tables and the libraries that share flicker data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "tuning_libraries.h"

namespace camtest {
namespace {

// One served set per pair, mode-major with binRatio 1 before 2, in the order servedPairs fills it.
typedef std::vector<std::vector<uint8_t>> Pairs;  // 20 sets, (mode, binRatio) in order

// Asks for every pair. A failing call is reported but its zero-filled buffer is still pushed, so
// each index keeps its pair.
Pairs servedPairs(const Library& lib) {
  Pairs pairs;
  auto fn = lib.flickerPara();
  for (int mode = 0; mode < kFlickerModes; mode++) {
    for (int bin = 1; bin <= kFlickerBinRatios; bin++) {
      std::vector<uint8_t> out(sizeof(FLICKER_PARA_T));
      EXPECT_EQ(0u, fn(mode, bin, out.data())) << lib.row.library;
      pairs.push_back(out);
    }
  }
  return pairs;
}

// The index assumes two bin ratios: mode 4 with ratio 2 is element 9.
const std::vector<uint8_t>& at(const Pairs& p, int mode, int bin) { return p[mode * 2 + bin - 1]; }

// Counts the distinct byte sets among the pairs, so pairs served identical data count once.
size_t distinctSets(const Pairs& p) {
  std::set<std::vector<uint8_t>> sets(p.begin(), p.end());
  return sets.size();
}

// The libraries of this build that hand out flicker data, by name.
std::map<std::string, Pairs> servedByLibrary() {
  std::map<std::string, Pairs> served;
  // Loads each flicker-exporting library. A library that fails to load, or lacks the function, is
  // left out, so the group tests skip it without failing again.
  for (const LibraryRow& row : builtLibraries()) {
    if (!row.flicker) continue;
    Library lib(row);
    EXPECT_TRUE(lib.ok()) << row.library << ": " << lib.error;
    if (lib.ok() && lib.flickerParaFunc) served[row.library] = servedPairs(lib);
  }
  return served;
}

TEST(FlickerTables, GroupsShareIdenticalBytesForEveryPair) {
  const std::vector<std::vector<std::string>> groups = {
      {"rawtune_gc2235sub", "rawtune_gc2365main2", "rawtune_gc2385sub"},
      {"rawtune_gc5025", "rawtune_gc5005sub", "rawtune_gc5025sub"},
  };
  const auto served = servedByLibrary();
  for (const auto& group : groups) {
    // Each member is compared with the first member of its group that is present. A group with
    // only one built member therefore checks nothing.
    const Pairs* first = nullptr;
    std::string firstName;
    for (const std::string& name : group) {
      auto it = served.find(name);
      if (it == served.end()) continue;
      if (first == nullptr) {
        first = &it->second;
        firstName = name;
        continue;
      }
      EXPECT_EQ(*first, it->second) << name << " against " << firstName;
    }
  }
  // Libraries outside each other's group differ.
  auto a = served.find("rawtune_gc2235sub"), b = served.find("rawtune_gc5025");
  // Checked only when both libraries are part of this build.
  if (a != served.end() && b != served.end()) {
    EXPECT_NE(a->second, b->second);
  }
}

TEST(FlickerTables, TheGc2235subGroupIgnoresBinRatio) {
  for (const auto& [name, p] : servedByLibrary()) {
    if (name != "rawtune_gc2235sub" && name != "rawtune_gc2365main2" && name != "rawtune_gc2385sub")
      continue;
    // For every mode, both bin ratios must give the same set.
    for (int mode = 0; mode < kFlickerModes; mode++)
      EXPECT_EQ(at(p, mode, 1), at(p, mode, 2)) << name;
    // Modes 5 and above reuse mode 0's set, which leaves modes 0 to 4 as the only five distinct
    // sets.
    for (int mode = 5; mode < kFlickerModes; mode++) EXPECT_EQ(at(p, 0, 1), at(p, mode, 1)) << name;
    EXPECT_EQ(5u, distinctSets(p)) << name;
  }
}

TEST(FlickerTables, TheGc5025GroupSelectsEightSets) {
  for (const auto& [name, p] : servedByLibrary()) {
    if (name != "rawtune_gc5025" && name != "rawtune_gc5005sub" && name != "rawtune_gc5025sub")
      continue;
    EXPECT_EQ(8u, distinctSets(p)) << name;
    // Modes 5 and above repeat mode 0, ratio 1, for both ratios. Mode 3 copies mode 1, and the
    // eight remaining pairs of modes 0, 1, 2 and 4 must all differ, so no other set appears.
    for (int mode = 5; mode < kFlickerModes; mode++) {
      EXPECT_EQ(at(p, 0, 1), at(p, mode, 1)) << name << " mode " << mode;
      EXPECT_EQ(at(p, 0, 1), at(p, mode, 2)) << name << " mode " << mode;
    }
    EXPECT_EQ(at(p, 1, 1), at(p, 3, 1)) << name;
    EXPECT_EQ(at(p, 1, 2), at(p, 3, 2)) << name;
    const std::set<std::vector<uint8_t>> sets = {at(p, 0, 1), at(p, 0, 2), at(p, 1, 1),
                                                 at(p, 1, 2), at(p, 2, 1), at(p, 2, 2),
                                                 at(p, 4, 1), at(p, 4, 2)};
    EXPECT_EQ(8u, sets.size()) << name;
  }
}

}  // namespace
}  // namespace camtest
