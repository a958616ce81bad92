// The daemon's start-up in this process: lookup, registration, the pool, the
// statuses main answers and what the process exit makes of them.
#include <gtest/gtest.h>
#include <hidl/HidlTransportSupport.h>
#include <hidl/ServiceManagement.h>
#include <hidl/ServiceManagementTesting.h>
#include <kv/logcapture.h>
#include <log/log.h>
#include <vendor/korvalen/hardware/led/1.0/ILed.h>

#include <climits>
#include <fstream>
#include <future>
#include <thread>

#include "LedServiceMain.h"
#include "sim/handset.h"

namespace {

using ::android::sp;
using ::vendor::korvalen::hardware::led::V1_0::ILed;
using ::vendor::korvalen::hardware::led::V1_0::Status;
namespace hooks = ::android::hardware::testing;

// The fixture builds a handset per test; TearDown clears the service registry so that one test's
// registration cannot be seen by the next.
class LedService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }
  void TearDown() override { hooks::resetServiceRegistry(); }

  // Reads the first whitespace-separated token of the LED's argb file inside the handset; the
  // result is empty if the file cannot be read.
  std::string ledFile(int id) const {
    std::ifstream in(handset_->hostPath("/sys/class/leds/led" + std::to_string(id) + "/argb"));
    std::string text;
    in >> text;
    return text;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
};

// The implementation records what it is given, per LED.
TEST_F(LedService, ImplementationShowsItsColours) {
  // getStub asks for the in-process implementation, so no registration is needed for this test.
  sp<ILed> led = ILed::getService("default", true);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(Status::SUCCESS, static_cast<Status>(led->setLed(0, 0xff00ff00u)));
  EXPECT_EQ(Status::SUCCESS, static_cast<Status>(led->setLed(3, 0x80102030u)));
  EXPECT_EQ(Status::SUCCESS, static_cast<Status>(led->setLed(0, 0u)));
  // LED 0 was written twice, and its file shows the last value, as 0x followed by eight hex
  // digits.
  EXPECT_EQ(ledFile(0), "0x00000000");
  EXPECT_EQ(ledFile(3), "0x80102030");
  // Ids -1 and 4, on either side of the accepted 0 and 3, are expected to be rejected.
  for (int id : {-1, 4})
    EXPECT_EQ(Status::INVALID_ARGUMENT, static_cast<Status>(led->setLed(id, 1u))) << id;
}

// Registered and joined: the service outlives main's own reference and is
// served until the pool stops; main then answers UNKNOWN_ERROR.
TEST_F(LedService, RegistersAndServesUntilThePoolStops) {
  kv::LogCapture log;
  // Runs main on its own thread because it blocks in the pool until stopRpcThreadpool.
  auto main = std::async(std::launch::async, led_service_main);
  sp<ILed> registered;
  // Up to 2000 polls 5 ms apart, about 10 s, until main's registration shows up; castFrom gives
  // null when nothing is registered yet.
  for (int i = 0; i < 2000 && registered == nullptr; ++i) {
    registered = ILed::castFrom(::android::hardware::details::getRegisteredService(
                                    ILed::descriptor, "default"))
                     .withDefault(nullptr);
    if (registered == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(Status::SUCCESS, static_cast<Status>(registered->setLed(1, 0xffff0000u)));
  EXPECT_EQ(ledFile(1), "0xffff0000");
  // A timeout after 100 ms shows main is still blocked in joinRpcThreadpool.
  ASSERT_EQ(main.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "main waits in the pool";
  ::android::hardware::stopRpcThreadpool();
  // UNKNOWN_ERROR equals INT_MIN.
  EXPECT_EQ(main.get(), INT_MIN);
  auto pool = hooks::threadpoolConfiguration();
  EXPECT_TRUE(pool.configured);
  EXPECT_EQ(pool.maxThreads, 1u);
  EXPECT_TRUE(pool.callerWillJoin);
  EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, "", "Led hidle service is now ready"));
  EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, "",
                           "Registration complete for vendor.korvalen.hardware.led@1.0::ILed/default."));
}

TEST_F(LedService, FailuresAnswerTheirStatus) {
  struct Case {
    const char* name;
    bool passthroughDisabled;
    ::android::status_t refusal;
    int expected;
    const char* message;
  } cases[] = {
      {"no implementation", true, ::android::OK, 1,
       "Could not get passthrough implementation for vendor.korvalen.hardware.led@1.0::ILed/default."},
      {"refused", false, ::android::BAD_VALUE, ::android::BAD_VALUE,
       "Could not register service vendor.korvalen.hardware.led@1.0::ILed/default (-22)."},
      {"refused, unknown error", false, ::android::UNKNOWN_ERROR, INT_MIN,
       "Could not register service vendor.korvalen.hardware.led@1.0::ILed/default (-2147483648)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty registry and sets its own hooks, so no state carries over
    // from the previous case.
    hooks::resetServiceRegistry();
    // With passthrough disabled the lookup fails before registration, so the refusal value of OK
    // in the first case is never used.
    hooks::setPassthroughDisabled(c.passthroughDisabled);
    hooks::setRegistrationFailure(c.refusal);
    kv::LogCapture log;
    EXPECT_EQ(led_service_main(), c.expected);
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, "", c.message));
    // No failure path leaves a service registered.
    EXPECT_EQ(::android::hardware::details::getRegisteredService(ILed::descriptor, "default"),
              nullptr);
  }
}

// A failure never leaves the process with status 0.
TEST(LedExitStatus, FailuresNeverReadAsSuccess) {
  struct Case {
    int status;
    int exitCode;  // what the parent sees
  } cases[] = {{0, 0}, {1, 1}, {-22, 234}, {INT_MIN, 255}, {-256, 255}, {static_cast<int>(0x80000002u), 2}};
  // Masking with 0xff matches the eight bits a parent process receives.
  for (const Case& c : cases) EXPECT_EQ(led_exit_status(c.status) & 0xff, c.exitCode) << c.status;
}

}  // namespace
