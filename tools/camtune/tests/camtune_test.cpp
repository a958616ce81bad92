// camtune over the camera tuning libraries of this build, staged in a test
// handset: one line per library, a library's kinds, a flicker set, and which
// libraries share flicker data; bad command lines refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "camtune.h"
#include "cli_test.h"
#include "sim/handset.h"

namespace {

// One library as the build lists it; id keeps the build's text form, which the list test
// lowercases before looking for it in camtune's output.
struct Built {
  std::string library;
  std::string id;  // "0x5006"
  bool flicker;
};

// "library|id|sensor|flicker,…" as the build lists them.
std::vector<Built> builtLibraries() {
  std::vector<Built> out;
  // KV_CAMERA_TUNING_BUILT comes from the build as one string of rows separated by ','.
  std::stringstream rows(KV_CAMERA_TUNING_BUILT);
  std::string row;
  while (std::getline(rows, row, ',')) {
    std::vector<std::string> f;
    std::stringstream fields(row);
    for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
    // A row without exactly four fields is dropped; the third field (the sensor) is read but not
    // kept, and flicker is set only by the exact text "1".
    if (f.size() == 4) out.push_back({f[0], f[1], f[3] == "1"});
  }
  return out;
}

using kv::cli::Outcome;

class CamtuneTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body when the handset cannot be made or the build
  // lists no library, so the tests may index built_[0] freely.
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
    built_ = builtLibraries();
    ASSERT_FALSE(built_.empty());
  }
  // Every run goes through runCaptured, which adds --root with this handset's root, so camtune
  // reads the staged libraries; only standard output is kept.
  Outcome camtune(std::vector<std::string> words) {
    return kv::cli::runCaptured(camtune::runCommandLine, "camtune", handset_->root(), std::move(words));
  }
  // Returns the flicker library after skipping `skip` others: the post-decrement compares before
  // lowering, so skip 1 passes the first flicker library and returns the second; null when the
  // build has too few.
  const Built* withFlicker(size_t skip = 0) const {
    for (const Built& b : built_)
      if (b.flicker && skip-- == 0) return &b;
    return nullptr;
  }
  std::unique_ptr<kv::sim::Handset> handset_;
  std::vector<Built> built_;
};

TEST_F(CamtuneTest, ListShowsEveryLibraryWithItsId) {
  Outcome r = camtune({"list"});
  EXPECT_EQ(r.status, 0);
  for (const Built& b : built_) {
    std::string id = b.id;
    // The id is matched in lower case, so camtune must print any hex letters that way.
    for (char& c : id) c = static_cast<char>(tolower(c));
    EXPECT_NE(r.out.find(b.library), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(id), std::string::npos) << b.library;
  }
  // Header plus one line per library.
  EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), built_.size() + 1);
}

TEST_F(CamtuneTest, InfoServesEveryKind) {
  // Each fragment starts at a line start and fixes the kind, size and status columns with their
  // spacing; kind 3 must show "none" as its size, as a kind that copies nothing.
  Outcome r = camtune({"info", built_[0].library});
  EXPECT_EQ(r.status, 0);
  for (const char* line : {"\n0     1039536   0 ", "\n1     96504     0 ", "\n2     1050652   0 ",
                           "\n3     none      0 ", "\n4     337072    0 ", "\n6     70520     0 ",
                           "\n10    42928     0 "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  // An unknown library is a failed step (status 1), not a bad command line (2).
  EXPECT_EQ(camtune({"info", "rawtune_nosuchsensor"}).status, 1);
}

TEST_F(CamtuneTest, FlickerShowsTheFixedWords) {
  const Built* lib = withFlicker();
  ASSERT_NE(lib, nullptr);
  Outcome r = camtune({"flicker", lib->library, "4", "2"});
  EXPECT_EQ(r.status, 0);
  // The fixed words are matched as whole text, so the spacing of camtune's output is part of what
  // is checked.
  EXPECT_NE(r.out.find("words 13-16 fixed    -194 4721 381 -766"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("words 29-32 fixed    -30 12 -30 12"), std::string::npos) << r.out;
  // Numbers that parse but that camtune refuses give status 1, as does asking for flicker data
  // from any library built without it.
  EXPECT_EQ(camtune({"flicker", lib->library, "10", "1"}).status, 1);
  EXPECT_EQ(camtune({"flicker", lib->library, "0", "3"}).status, 1);
  for (const Built& b : built_) {
    if (!b.flicker) {
      EXPECT_EQ(camtune({"flicker", b.library, "0", "1"}).status, 1) << b.library;
    }
  }
}

TEST_F(CamtuneTest, CompareFindsTheSharedFlickerGroups) {
  const std::vector<std::vector<std::string>> groups = {
      {"rawtune_gc2235sub", "rawtune_gc2365main2", "rawtune_gc2385sub"},
      {"rawtune_gc5025", "rawtune_gc5005sub", "rawtune_gc5025sub"}};
  // Records whether any group had two members in this build; without one the test ends as skipped
  // rather than passed.
  bool compared = false;
  for (const auto& group : groups) {
    std::vector<std::string> present;
    for (const std::string& name : group)
      for (const Built& b : built_)
        if (b.library == name) present.push_back(name);
    // A group is compared only when at least two of its libraries were built, using the first two
    // found.
    if (present.size() < 2) continue;
    Outcome r = camtune({"compare", present[0], present[1]});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("the same parameters for all 20"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kind 1  different"), std::string::npos) << r.out;  // own sensor ID
    compared = true;
  }
  const Built* a = withFlicker(0);
  const Built* b = withFlicker(1);
  // Two flicker libraries whose names differ within the first 13 characters are compared as well,
  // checking only that the command succeeds.
  if (a && b && a->library.substr(0, 13) != b->library.substr(0, 13)) {
    Outcome r = camtune({"compare", a->library, b->library});
    EXPECT_EQ(r.status, 0);
  }
  if (!compared) GTEST_SKIP() << "no two libraries of one flicker group in this build";
}

TEST_F(CamtuneTest, BadCommandLinesAreRefused) {
  // Each is a missing or unknown command or one with too few words, which camtune answers with
  // status 2.
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {}, {"bogus"}, {"info"}, {"flicker", "x", "1"}, {"compare", "x"}}) {
    EXPECT_EQ(camtune(words).status, 2) << (words.empty() ? "" : words[0]);
  }
  const Built* lib = withFlicker();
  ASSERT_NE(lib, nullptr);
  // A word where a number is due is also a command-line error (2), unlike numbers camtune refuses
  // (1).
  EXPECT_EQ(camtune({"flicker", lib->library, "two", "1"}).status, 2);
}

}  // namespace
