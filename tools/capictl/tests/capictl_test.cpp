// capictl on a test handset: the client's session through the daemon's logic
// with its sum, statuses and the driver left without open files, and the
// refusals of bad command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capictl.h"
#include "cli_test.h"
#include "sim/handset.h"

namespace {

using kv::cli::Outcome;

// runCaptured always adds --root, so capictl joins the handset made in SetUp rather than making
// its own.
Outcome capictl(const std::string& root, std::vector<std::string> words) {
  return kv::cli::runCaptured(capictl::runCommandLine, "capictl", root, std::move(words));
}

class CapictlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A handset failing to start stops each test before its body.
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(CapictlTest, TheSessionReachesTheDriverAndIsClosed) {
  Outcome r = capictl(handset_->root(), {});
  EXPECT_EQ(r.status, 0) << r.out;
  // Fragments are searched anywhere in the output, so their order is not checked; the last two
  // show sessions and driver files back at 0.
  for (const char* expected :
       {"> initialise context \"tta\"", "status 0x00000000 (host name \"tta\")\n",
        "> open session with the adder TA", "-> session ", "> invoke adder: 40 + 2",
        "-> 42, status 0x00000000\n", "> invoke echo: \"hello from the REE\"",
        "-> \"hello from the REE\", status 0x00000000 (via shared memory id ", "> close session ",
        "-> done (sessions open: 0)\n", "> close context ", "-> done (driver files open: 0)\n"}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << r.out;
  }
}

TEST_F(CapictlTest, TheAdderTakesItsValues) {
  // 1000 + 234 must come back as 1234, so the values reach the adder and its sum returns through
  // the reply.
  Outcome r = capictl(handset_->root(), {"--a", "1000", "--b", "234"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("> invoke adder: 1000 + 234"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> 1234, status 0x00000000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> done (driver files open: 0)\n"), std::string::npos) << r.out;
}

TEST_F(CapictlTest, BadCommandLinesAreRefused) {
  // Each is a usage error with status 2: an unknown word, --a without a value, a non-number, a
  // negative and a value above UINT32_MAX.
  const std::vector<std::vector<std::string>> bad = {
      {"bogus"}, {"--a"}, {"--a", "x"}, {"--b", "-1"}, {"--a", "99999999999"},
  };
  for (const auto& words : bad) {
    Outcome r = capictl(handset_->root(), words);
    EXPECT_EQ(r.status, 2) << words[0] << "\n" << r.out;
  }
}

}  // namespace
