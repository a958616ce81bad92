// The built daemon program started as its own process on a test handset: it
// announces itself ready in the handset's log and is stopped with SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "sim/handset.h"
#include "sim/program.h"

namespace {

TEST(CapiDaemonProcess, StartsAndAnnouncesItselfReady) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  ASSERT_NE(handset, nullptr) << error;
  auto daemon = kv::sim::ProgramProcess::start(KV_CAPI_DAEMON, {}, handset->root() + "/capi.log",
                                               &error);
  ASSERT_NE(daemon, nullptr) << error;
  ASSERT_TRUE(daemon->waitForLog("CApi Daemon HAL Ready.", std::chrono::seconds(20)))
      << daemon->log();
  int status = daemon->stop(SIGTERM);
  const std::string text = daemon->log();
  EXPECT_NE(text.find("vendor.quorvantis.hardware.capi@2.0-service"), std::string::npos) << text;
  EXPECT_NE(text.find("[ERROR]: Client Api Hardware service is starting"), std::string::npos) << text;
  EXPECT_NE(text.find("[ERROR]: CApi Daemon HAL Ready."), std::string::npos) << text;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
