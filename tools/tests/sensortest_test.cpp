// sensortest as a process: every wait it makes ends, and says what it waited
// for when the handset does not answer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/handset.h"
#include "sim/program.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  int status;  // exit code, -1 when it did not end by itself
  std::string out, err;
};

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
    const std::string out = handset_->root() + "/sensortest.out";
    const std::string err = handset_->root() + "/sensortest.err";
    std::string error;
    auto p = kv::sim::ProgramProcess::start(KV_SENSORTEST, args, handset_->root() + "/sensortest.log",
                                            &error, out, err);
    EXPECT_NE(p, nullptr) << error;
    if (!p) return {-1, "", ""};
    // Far longer than any of its own deadlines: a tool still waiting then
    // waits for ever (the process is killed when p goes).
    auto status = p->wait(std::chrono::seconds(60));
    EXPECT_TRUE(status) << "still waiting after 60 s";
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, readFile(out), readFile(err)};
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
