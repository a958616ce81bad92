// led-hal-service as a process of a test handset: its three outcomes, seen in
// its log and its exit status.
#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "sim/handset.h"
#include "sim/program.h"

namespace {

constexpr const char* kImpl = "vendor.korvalen.hardware.led@1.0-impl.so";
// The library directory depends on pointer width: with 8-byte pointers it is lib64, otherwise lib.
constexpr const char* kLibDir = sizeof(void*) == 8 ? "lib64" : "lib";

class LedProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }
  // EXPECT is used rather than ASSERT because gtest's ASSERT cannot return from a function that
  // has a value; callers ASSERT_TRUE on the result.
  std::unique_ptr<kv::sim::ProgramProcess> start() {
    auto p = kv::sim::ProgramProcess::start(KV_LED_SERVICE, {}, handset_->root() + "/led.log");
    EXPECT_NE(p, nullptr);
    return p;
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(LedProcess, RegistersAndWaitsInThePool) {
  auto led = start();
  ASSERT_TRUE(led);
  // The " I" marker and padding are how an info line appears in the process log; the wait gives up
  // after 20 s.
  ASSERT_TRUE(led->waitForLog(
      " I         : Registration complete for vendor.korvalen.hardware.led@1.0::ILed/default.",
      std::chrono::seconds(20)))
      << led->log();
  // An empty result after 200 ms means the process has not exited: it is still serving from the
  // pool.
  EXPECT_FALSE(led->wait(std::chrono::milliseconds(200))) << "still serving";
  int status = led->stop(SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_NE(led->log().find(" I         : Led hidle service is now ready"), std::string::npos);
}

TEST_F(LedProcess, EndsWithItsStatusWhenItCannotServe) {
  struct Case {
    const char* name;
    bool removeImpl;
    const char* deny;
    int exitCode;
    const char* message;
  } cases[] = {
      {"no implementation", true, "", 1,
       " E         : Could not get passthrough implementation for "
       "vendor.korvalen.hardware.led@1.0::ILed/default."},
      // UNKNOWN_ERROR, whose low eight bits are 0, ends the process with 255.
      {"registration refused", false, "vendor.korvalen.hardware.led@1.0::ILed", 255,
       " E         : Could not register service vendor.korvalen.hardware.led@1.0::ILed/default "
       "(-2147483648)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old handset is destroyed before SetUp builds a fresh one, so each case starts from its
    // own handset.
    handset_.reset();
    SetUp();
    if (c.removeImpl) {
      // With the implementation library gone, the passthrough lookup fails and the process exits
      // with 1.
      std::filesystem::remove(handset_->hostPath(std::string("/vendor/") + kLibDir + "/hw/" + kImpl));
    }
    // The property is set for every case; the second case names the ILed interface, and the test
    // expects that registration to be refused with UNKNOWN_ERROR, i.e. exit 255.
    ASSERT_EQ(property_set("kv.sim.hwservicemanager.deny", c.deny), 0);
    auto led = start();
    ASSERT_TRUE(led);
    // Waits up to 20 s; an empty result means the process is still running, and the ASSERT then
    // prints its log.
    auto status = led->wait(std::chrono::seconds(20));
    ASSERT_TRUE(status) << led->log();
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), c.exitCode) << led->log();
    EXPECT_NE(led->log().find(c.message), std::string::npos) << led->log();
  }
}

}  // namespace
