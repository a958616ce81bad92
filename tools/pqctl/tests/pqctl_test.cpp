// pqctl on a test handset: a script of commands in one run with what reached
// the display, and the refusals of bad command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test.h"
#include "pqctl.h"
#include "sim/handset.h"

namespace {

using kv::cli::Outcome;

// Runs the whole tool through runCommandLine with these words and the fixture's handset root, and
// returns its exit status and captured output.
Outcome pqctl(const std::string& root, std::vector<std::string> words) {
  return kv::cli::runCaptured(pqctl::runCommandLine, "pqctl", root, std::move(words));
}

class PqctlTest : public ::testing::Test {
 protected:
  // Each test gets a handset of its own; if creation fails, ASSERT_NE ends the test and shows the
  // error text.
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

// The commands are joined by "," so they run in one process against one display. Each expectation
// is a substring that may appear anywhere in the output, so the order between expectations is not
// checked. Each one stops before the values that vary, such as the register numbers after "sat ".
TEST_F(PqctlTest, AScriptShowsWhatReachesTheDisplay) {
  Outcome r = pqctl(handset_->root(), {"mode", "1", ",", "get-index", "4", ",", "feature", "display-color", "0",
                                       ",", "region", "1", "0", "0", "540", "1920", ",", "get-region", ",",
                                       "get-feature", "sharpness", ",", "regs"});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* expected : {"service started; the display holds:\n  colour registers: sat ",
                               "> mode 1\n  setPQMode(1, 0) = OK\n  device <- gamma table: ", "  device <- frame events on\n",
                               "  device <- colour registers: sat ", "  device <- colour correction [",
                               "  device <- frame events off\n", "> get-index 4\n  colour index = OK: shp ",
                               "  setFeatureSwitch(display-color, 0) = OK\n  device <- colour engine bypassed\n",
                               "  device <- split window: split 1, (0, 0) - (540, 1920)\n",
                               "  colour region = OK: split 1, (0, 0) - (540, 1920)\n",
                               "  sharpness            OK 0\n", "> regs\n  colour registers: sat "}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << r.out;
  }
}

// Colour correction, gamma, blue light and a transition stepping over frames.
TEST_F(PqctlTest, ColourCommandsReachTheDisplay) {
  // With 1024 as unity, the red 512 from the matrix passes the gain unchanged. The blue 1024
  // scaled by 2048/1024 would be 2048, and the correction that reaches the display is expected to
  // show 2047.
  Outcome r = pqctl(handset_->root(),
                    {"matrix", "512", "0", "0", "0", "1024", "0", "0", "0", "1024", ",", "gain", "1024", "1024",
                     "2048", ",", "gamma", "4", ",", "gamma", ",", "transition", "on", "3", ",", "bluelight",
                     "on", ",", "sleep", "300", ",", "bluelight"});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* expected :
       {"setColorMatrix3x3([512 0 0] [0 1024 0] [0 0 1024], 0) = OK\n",
        "device <- colour correction [512 0 0] [0 1024 0] [0 0 1024]\n", "setRGBGain(1024, 1024, 2048, 0) = OK\n",
        "device <- colour correction [512 0 0] [0 1024 0] [0 0 2047]\n", "setGammaIndex(4, 0) = OK\n",
        "gamma index = OK 4\n", "transition engine on = OK\n", "transition steps (field 1) = 3: OK\n",
        "enableBlueLight(true, 0) = OK\n", "blue light = OK on\n", "blue-light strength = OK 128\n"}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << r.out;
  }
}

// Tuning fields written and read, the block as another process maps it, and
// the debug commands with their reply.
TEST_F(PqctlTest, TuningAndDebugCommands) {
  // Field 0x111 is written under two masks, then read back under mask 0x8 as the 77 last written.
  // An unknown field answers UNAVAILABLE, and word 514 of the block holds the same 77. A debug
  // command with an unknown option still succeeds: the reply names the option and the run exits 0.
  Outcome r = pqctl(handset_->root(), {"tuning", "0x111", "0xFFFF", "2", ",", "tuning", "0x111", "8", "77", ",",
                                       "tuning", "0x111", "8", ",", "tuning", "0x999", "0", ",", "block", "514", "1",
                                       ",", "debug", "--debug_level", "0x4", ",", "debug", "--bl", "on", ",", "debug", "--od",
                                       "1", "--bogus"});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* expected :
       {"setTuningField(0x111, 0xffff, 2) = OK\n", "setTuningField(0x111, 0x8, 77) = OK\n",
        "getTuningField(0x111, 0x8) = OK 77 (0x4d)\n", "getTuningField(0x999, 0x0) = UNAVAILABLE 0 (0x0)\n",
        "  word 514 = 77 (0x4d)\n", "  | Debug level = 0x4\n",
        "  | Blue light: on\n  | Strength: 128\n", "  | unknown option '--bogus'\n  | \n"}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << r.out;
  }
}

TEST_F(PqctlTest, RefusalsShowTheirResult) {
  // These are answers from the service, printed as results rather than refused by pqctl, so the
  // run still exits 0. The scenario 2 in the index answer follows the earlier "mode 2".
  Outcome r = pqctl(handset_->root(), {"region", "1", "10", "0", "5", "0", ",", "feature", "6", "1", ",",
                                       "mode", "2", ",", "index", "0", "12"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("setColorRegion(1, 10, 0, 5, 0) = INVALID_ARGUMENTS"), std::string::npos) << r.out;
  // The feature given as the number 6 is accepted and printed under its name.
  EXPECT_NE(r.out.find("setFeatureSwitch(display-ccorr, 1) = INVALID_ARGUMENTS"), std::string::npos) << r.out;
  // An out-of-range level still answers OK, as the service does.
  EXPECT_NE(r.out.find("setPQIndex(level 12, scenario 2, copy 0, index 0) = OK"), std::string::npos) << r.out;
}

// Each line runs on its own and must end with status 2. Some are refused before any handset is
// joined, as with the unknown "bogus". Others are refused by run, for a wrong argument count or
// for an argument the command cannot read, such as "99999999999" or block 513.
TEST_F(PqctlTest, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"bogus"}, {"mode"}, {"mode", "x"}, {"region", "1", "2"}, {"feature", "nothing", "1"},
      {"sleep", "-5"}, {"mode", "99999999999"}, {"get-index", "1", "2"},
      {"matrix", "1", "2", "3"}, {"gain", "-1", "0", "0"}, {"bluelight", "maybe"}, {"transition", "x"},
      {"bluelight-strength"}, {"tuning", "1"}, {"tuning", "1", "x"}, {"block", "-1"}, {"block", "0", "513"},
  };
  for (const auto& words : bad) {
    Outcome r = pqctl(handset_->root(), words);
    EXPECT_EQ(r.status, 2) << words[0] << "\n" << r.out;
  }
}

}  // namespace
