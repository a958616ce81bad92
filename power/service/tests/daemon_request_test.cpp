// A request sent through DaemonRequest stays readable for a daemon that
// answers only after the caller stopped waiting: the caller's frame is gone
// by then, and its memory reused.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "DaemonRequest.h"
#include "powerc_internal.h"
#include "powerd/power_daemon.h"
#include "sim/handset.h"

#if defined(__SANITIZE_ADDRESS__)
// Under ASan a read of a frame that has returned is reported as such.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

namespace {

using kv::outside::PowerDaemon;
using kv::outside::PowerdFault;
using vendor::korvalen::hardware::power::V2_0::implementation::DaemonRequest;

__attribute__((noinline)) bool enableScenario(int32_t handle, int32_t timeout) {
  ScnRequest payload{};
  payload.handle = handle;
  payload.timeout = timeout;
  DaemonRequest request(POWER_REQ_SCN_ENABLE, payload);
  return request.payload() != nullptr;
}

// Overwrites the stack below the caller's frame, where returned frames were.
__attribute__((noinline)) void scribbleStack() {
  volatile unsigned char scrap[64 * 1024];
  for (size_t i = 0; i < sizeof scrap; ++i) scrap[i] = 0xA5;
}

class DaemonRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    daemon_ = PowerDaemon::start(&error);
    ASSERT_TRUE(daemon_) << error;
    powerd_ipc_set_timeout_ms(200);
  }
  void TearDown() override {
    daemon_.reset();
    powerd_ipc_set_timeout_ms(0);
  }
  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<PowerDaemon> daemon_;
};

TEST_F(DaemonRequestTest, ADaemonAnsweringLateReadsTheRequestAsSent) {
  daemon_->setFault(PowerdFault::kStalled);
  EXPECT_FALSE(enableScenario(7, 2500));
  scribbleStack();
  daemon_->setFault(PowerdFault::kNone);
  ASSERT_TRUE(daemon_->waitForRequests(1, std::chrono::seconds(10)));
  const auto seen = daemon_->requests();
  EXPECT_EQ(seen[0].type, POWER_REQ_SCN_ENABLE);
  ScnRequest read;
  ASSERT_TRUE(seen[0].payloadAs(&read)) << seen[0].payload.size() << " payload bytes";
  EXPECT_EQ(read.handle, 7);
  EXPECT_EQ(read.timeout, 2500);
  // Once answered, the record and the late reply are freed (a leak check
  // catches either left behind).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (powerd_parked() > 0 && std::chrono::steady_clock::now() < deadline) {
    powerd_park_sweep();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(powerd_parked(), 0u);
}

}  // namespace
