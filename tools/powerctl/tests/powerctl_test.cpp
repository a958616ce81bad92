// powerctl on a test handset: a script of commands in one run, and the
// refusals of bad command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test.h"
#include "powerctl.h"
#include "sim/handset.h"

namespace {

using kv::cli::Outcome;

// Runs the whole tool in this process against the given handset root, capturing its exit status
// and output.
Outcome powerctl(const std::string& root, std::vector<std::string> words) {
  return kv::cli::runCaptured(powerctl::runCommandLine, "powerctl", root, std::move(words));
}

class PowerctlTest : public ::testing::Test {
 protected:
  // Each test gets a freshly created handset; the script below expects its first scn reg to return
  // handle 1.
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(PowerctlTest, AScriptKeepsItsScenarioAcrossCommands) {
  // One run of six commands separated by commas: the handle from scn reg is enabled, listed,
  // unregistered and then found gone, so daemon state must persist between lines.
  Outcome r = powerctl(handset_->root(), {"scn", "reg", ",", "scn", "enable", "1", "200", ",", "scn",
                                      "list", ",", "hint", "launch", "1", ",", "scn", "unreg",
                                      "1", ",", "scn", "list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("> scn reg\n  handle 1\n  daemon <- type 4 (scn reg)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("scenario 1: pid"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("enabled for 200 ms"), std::string::npos) << r.out;
  // launch is the eighth name in hintOf's table, so the daemon sees hint 8.
  EXPECT_NE(r.out.find("daemon <- type 0 (hint) {8, 268435455}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("no scenarios"), std::string::npos) << r.out;
}

TEST_F(PowerctlTest, BadCommandLinesAreRefused) {
  // One failure of each kind: unknown name, too few arguments, an unparsable number, a word that
  // is neither on nor off, and a value beyond int32.
  const std::vector<std::vector<std::string>> bad = {
      {"bogus"},
      {"scn", "enable", "1"},
      {"hint", "launch", "many"},
      {"interactive", "maybe"},
      {"query", "1", "99999999999"},
  };
  for (const auto& words : bad) {
    Outcome r = powerctl(handset_->root(), words);
    // run's false makes runCommandLine return usage()'s 2.
    EXPECT_EQ(r.status, 2) << words[0];
  }
  // Commands before the bad one have run.
  Outcome r = powerctl(handset_->root(), {"query", "19", "0", ",", "bogus"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("> query 19 0"), std::string::npos);
}

}  // namespace
