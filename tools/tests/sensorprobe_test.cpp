// sensorprobe as a process: a probe that fails says why, and a value it
// cannot use is refused rather than changed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "sim/handset.h"
#include "tool_process.h"

namespace {

TEST(Sensorprobe, FailuresAndRefusalsSayWhy) {
  // The probe starts a handset of its own; this one keeps its output files.
  std::string error;
  auto files = kv::sim::Handset::createBare(&error);
  ASSERT_NE(files, nullptr) << error;
  setenv("KV_LOG_LEVEL", "S", 1);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // what it says
  } cases[] = {
      // Significant motion needs five steps: four in 2 s at 2 steps/s.
      {{"walk", "-d", "2"},
       1,
       "sensorprobe walk: significant motion fired 0 times, not once: it fires after 5 steps"},
      {{"mag", "--turn", "0", "--hold", "0.1", "--headings", "400"},
       2,
       "sensorprobe mag: bad value '400' for --headings (headings are degrees from 0 up to, not "
       "including, 360)"},
      {{"mag", "--turn", "0", "--hold", "0.1", "--headings", "0,-90"},
       2,
       "sensorprobe mag: bad value '0,-90' for --headings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const kv::tooltest::Outcome r = kv::tooltest::runTool(KV_SENSORPROBE, c.args, files->root());
    EXPECT_EQ(c.status, r.status);
    EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
  }
  unsetenv("KV_LOG_LEVEL");
}

}  // namespace
