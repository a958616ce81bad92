// kv-lshal as a process on a handset: the picture-quality service's debug
// commands reach it, over the simulated display another process loads.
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

class KvLshal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
    // Set in the test's own environment, so each kv-lshal process started by run inherits them.
    setenv("KV_DEVSIM_PLUGINS", KV_DISPSIM_PLUGIN, 1);
    setenv("KV_LOG_LEVEL", "S", 1);
  }
  void TearDown() override {
    // Unset again, so later tests in this process do not inherit them.
    unsetenv("KV_DEVSIM_PLUGINS");
    unsetenv("KV_LOG_LEVEL");
  }
  // Runs kv-lshal; its exit code and standard output.
  int run(const std::vector<std::string>& args, std::string* out) {
    const std::string file = handset_->root() + "/lshal.out";
    std::string error;
    // Standard output goes to `file`, which is read back after the process ends; the log goes
    // beside it in the handset root.
    auto p = kv::sim::ProgramProcess::start(KV_LSHAL, args, handset_->root() + "/lshal.log", &error, file);
    EXPECT_NE(p, nullptr) << error;
    if (!p) return -1;
    // status is empty when the process has not ended within 60 s; the file is still read, with
    // whatever it holds so far.
    auto status = p->wait(std::chrono::seconds(60));
    EXPECT_TRUE(status);
    std::ifstream in(file);
    out->assign(std::istreambuf_iterator<char>(in), {});
    // -1 when the process did not end, or was ended by a signal rather than exiting.
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(KvLshal, ReachesThePictureQualityDebugCommands) {
  std::string out;
  EXPECT_EQ(0, run({"debug", "vendor.korvalen.hardware.pq@2.2::IPictureQuality", "--debug_level", "0x4",
                    "--query_ur"},
                   &out));
  EXPECT_EQ("UR is supported: no\n\n", out);
  EXPECT_EQ(0, run({"debug", "vendor.korvalen.hardware.pq@2.2::IPictureQuality/default", "--bl", "on"}, &out));
  EXPECT_EQ("Blue light: on\nStrength: 128\n\n", out);
}

TEST_F(KvLshal, AnInterfaceWithoutImplementationIsAnError) {
  std::string out;
  // Each failing command expects its own exit code: 1 here, and 2 for list below.
  EXPECT_EQ(1, run({"debug", "vendor.korvalen.hardware.nothing@1.0::INothing"}, &out));
  EXPECT_EQ(2, run({"list"}, &out));
}

}  // namespace
