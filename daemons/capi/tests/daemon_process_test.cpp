// The built daemon program started as its own process on a test handset: it
// announces itself ready in the handset's log and is stopped with SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sim/handset.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CapiDaemonProcess, StartsAndAnnouncesItselfReady) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  ASSERT_NE(handset, nullptr) << error;
  const std::string log = handset->root() + "/capi.log";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KV_LOG_FILE", log.c_str(), 1);
#ifdef KV_CAPI_EMULATOR
    // A handset ABI build: the program runs under the same user-mode emulator.
    execlp(KV_CAPI_EMULATOR, KV_CAPI_EMULATOR, KV_CAPI_DAEMON, static_cast<char*>(nullptr));
#else
    execl(KV_CAPI_DAEMON, KV_CAPI_DAEMON, static_cast<char*>(nullptr));
#endif
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    text = readFile(log);
    if (text.find("CApi Daemon HAL Ready.") != std::string::npos) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) FAIL() << "daemon exited early:\n" << text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_NE(text.find("vendor.quorvantis.hardware.capi@2.0-service"), std::string::npos) << text;
  EXPECT_NE(text.find("[ERROR]: Client Api Hardware service is starting"), std::string::npos) << text;
  EXPECT_NE(text.find("[ERROR]: CApi Daemon HAL Ready."), std::string::npos) << text;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
