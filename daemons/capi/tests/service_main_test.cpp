// Start-up of the daemon in the test's process: the thread pool it asks for,
// the registered service, its messages and exit status, and a refused
// registration (in a forked child, whose exit status carries the result).
#include <gtest/gtest.h>
#include <hidl/HidlTransportSupport.h>
#include <hidl/ServiceManagementTesting.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vendor/quorvantis/hardware/capi/2.0/IClientApiDevice.h>

#include "ServiceMain.h"
#include "TeeLogRecorder.h"
#include "sim/handset.h"

namespace {

using capi_test::teeLogHas;
using vendor::quorvantis::hardware::capi::V2_0::IClientApiDevice;

constexpr const char* kServiceTag = "vendor.quorvantis.hardware.capi@2.0-service";

// Each test gets a fresh bare handset, and the tee log is cleared so that teeLogHas sees only this
// test's lines.
class ServiceMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
    capi_test::clearTeeLog();
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(ServiceMainTest, RegistersAndServesUntilThePoolStops) {
  // capi_service_main blocks in the pool, so it runs on its own thread, and the future receives
  // its return value.
  std::future<int> status = std::async(std::launch::async, capi_service_main);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 5 ms for up to 10 s; if the line never appears, the ASSERT below fails.
  while (!teeLogHas(kServiceTag, "[ERROR]: CApi Daemon HAL Ready.") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(teeLogHas(kServiceTag, "[ERROR]: Client Api Hardware service is starting"));
  ASSERT_TRUE(teeLogHas(kServiceTag, "[ERROR]: CApi Daemon HAL Ready."));
  // The hook records what the daemon passed to configureRpcThreadpool: two threads, with the
  // calling thread joining.
  auto pool = android::hardware::testing::threadpoolConfiguration();
  EXPECT_TRUE(pool.configured);
  EXPECT_EQ(pool.maxThreads, 2u);
  EXPECT_TRUE(pool.callerWillJoin);
  EXPECT_NE(IClientApiDevice::getService("default"), nullptr);
  // Stopping the pool lets the joined main return, so status.get() no longer blocks; main answers
  // 1.
  android::hardware::stopRpcThreadpool();
  EXPECT_EQ(status.get(), 1);
  EXPECT_TRUE(teeLogHas(kServiceTag, "[ERROR]: Client Api Hardware service is shutting down"));
}

TEST_F(ServiceMainTest, RefusedRegistrationExitsWithStatusOne) {
  // The failure hook and the failing start-up run in a child process, so neither touches this
  // process's service state.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    android::hardware::testing::setRegistrationFailure(-22);
    int status = capi_service_main();
    bool logged = teeLogHas(kServiceTag, "[ERROR]: Could not register service (-22).") &&
                  teeLogHas(kServiceTag, "[ERROR]: Client Api Hardware service is shutting down") &&
                  !teeLogHas(kServiceTag, "CApi Daemon HAL Ready.");
    // 99 stands for missing or unexpected log lines, so the parent sees 1 only if the messages and
    // the return value are both right; _exit skips the child's atexit handlers and static
    // destructors.
    _exit(logged ? status : 99);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 1);
}

}  // namespace
