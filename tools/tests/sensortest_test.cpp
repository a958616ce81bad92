// sensortest as a process: every wait it makes ends, and says what it waited
// for when the handset does not answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "sim/handset.h"
#include "tool_process.h"

namespace {

using kv::tooltest::Outcome;

// A handset created here; served by a kernel only when the tool starts its own.
class Sensortest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
    setenv("KV_LOG_LEVEL", "S", 1);
  }
  void TearDown() override { unsetenv("KV_LOG_LEVEL"); }

  Outcome run(const std::vector<std::string>& args) {
    return kv::tooltest::runTool(KV_SENSORTEST, args, handset_->root());
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(Sensortest, StreamWaitsWithDeadlinesAndSaysForWhat) {
  const std::string root = handset_->root();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;  // a line it printed
    std::string err;   // what it says it waited for ("" nothing)
  } cases[] = {
      {"no kernel serves the handset",
       {"--root", root, "stream", "-d", "0.2", "-q"},
       1,
       "ACCELEROMETER",
       "sensortest: the module's poll did not return within 5 s of a flush of handle 1; is a "
       "simulated kernel serving " + root},
      {"a flush of a one-shot sensor",
       {"stream", "-s", "23", "-f", "-d", "0.2", "-q"},
       0,
       "handle 23 is one-shot: nothing to flush",
       ""},
      {"a flush answered",
       {"stream", "-s", "1", "-f", "-d", "0.2"},
       0,
       "flush complete  handle=1",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_NE(std::string::npos, r.out.find(c.out)) << r.out;
    if (!c.err.empty()) EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
    else EXPECT_EQ("", r.err);
  }
}

}  // namespace
