// The light-sensor listener over librgbwals: the two-step enable, samples
// reaching the client's callback, a sensor that dies, and no library at all.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "PQLightSensor.h"
#include "kv/logcapture.h"
#include "sim/handset.h"

namespace {

using namespace std::chrono_literals;
using vendor::korvalen::hardware::pq::V2_2::implementation::PQLightSensor;
using Sample = std::array<int, 4>;

// The simulated handset serves this path as the sensor's file, holding one line of four numbers
// that the listener delivers as r, g, b and w. Rewriting it changes the next sample, and removing
// it makes the sensor die.
constexpr const char* kSensorFile = "/sys/class/rgbw_als/rgbw";

// Gathers what the listener's thread delivers. add is the plain callback given to setListener,
// with the Samples object passed back as its void pointer, so every push happens under the mutex
// while the test thread reads.
struct Samples {
  std::mutex lock;
  std::vector<Sample> seen;
  static void add(void* self, int r, int g, int b, int w) {
    auto* s = static_cast<Samples*>(self);
    std::lock_guard<std::mutex> guard(s->lock);
    s->seen.push_back({r, g, b, w});
  }
  // Polls every 5 ms for up to 10 s. It returns true only once the newest sample equals the one
  // asked for, so an older match that has since been followed by other samples does not count.
  bool waitFor(const Sample& sample) {
    auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      {
        // The lock is held only for the check and dropped before sleeping, so add on the
        // listener's thread is never blocked for a whole poll interval.
        std::lock_guard<std::mutex> guard(lock);
        if (!seen.empty() && seen.back() == sample) return true;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(5ms);
    }
  }
};

// Same 10 s poll as Samples::waitFor, for conditions on the sensor or the log. The predicate runs
// without any lock held.
template <typename Pred>
bool waitUntil(Pred pred) {
  auto until = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class LightSensor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
    // The first sample is known in advance: an enabled sensor must deliver {10, 20, 30, 40} before
    // any other value is written.
    ASSERT_TRUE(handset_->writeFile(kSensorFile, "10 20 30 40\n"));
  }
  void TearDown() override {
    // Runs after the test body, so the listener and its thread are gone before the library's code
    // is unmapped.
    if (lib_) dlclose(lib_);
  }
  // The library as the handset has it: loaded under its name, so that the
  // listener's dlopen by name finds it.
  void loadLibrary() {
    lib_ = dlopen(KV_RGBWALS, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  // A listener whose sensor is on and delivering to `samples`.
  android::sp<PQLightSensor> enabledSensor(Samples* samples) {
    android::sp<PQLightSensor> sensor = new PQLightSensor();
    sensor->setListener(&Samples::add, samples);
    sensor->setEnabled(true);  // starts the thread, which initialises the library
    EXPECT_TRUE(waitUntil([&] { return sensor->initialised(); }));
    // After the first call the thread has initialised the library, but the sensor is still off
    // until the second call.
    EXPECT_FALSE(sensor->enabled());
    sensor->setEnabled(true);  // now switches the sensor on
    EXPECT_TRUE(sensor->enabled());
    return sensor;
  }

  kv::LogCapture log_;
  std::unique_ptr<kv::sim::Handset> handset_;
  void* lib_ = nullptr;
};

TEST_F(LightSensor, SamplesReachTheCallbackOnceEnabled) {
  loadLibrary();
  Samples samples;
  android::sp<PQLightSensor> sensor = enabledSensor(&samples);
  EXPECT_TRUE(samples.waitFor({10, 20, 30, 40}));
  ASSERT_TRUE(handset_->writeFile(kSensorFile, "11 21 31 41\n"));
  EXPECT_TRUE(samples.waitFor({11, 21, 31, 41}));
  sensor->setEnabled(false);
  EXPECT_FALSE(sensor->enabled());
  size_t count;
  {
    std::lock_guard<std::mutex> guard(samples.lock);
    count = samples.seen.size();
  }
  ASSERT_TRUE(handset_->writeFile(kSensorFile, "12 22 32 42\n"));
  // Gives the listener's thread time to read the new line; an unchanged count afterwards shows
  // that nothing was delivered while disabled.
  std::this_thread::sleep_for(150ms);
  {
    std::lock_guard<std::mutex> guard(samples.lock);
    EXPECT_EQ(count, samples.seen.size()) << "no samples once disabled";
  }
  EXPECT_EQ(2u, log_.count("setEnabled 0-->1"));  // the start, then the switch
  EXPECT_EQ(1u, log_.count("setEnabled 1-->0"));
  sensor.clear();  // ends the thread and releases the library without hanging
}

TEST_F(LightSensor, ADeadSensorIsReported) {
  loadLibrary();
  Samples samples;
  android::sp<PQLightSensor> sensor = enabledSensor(&samples);
  ASSERT_TRUE(samples.waitFor({10, 20, 30, 40}));
  // Removing the host file under the simulated path is what takes the sensor away.
  ASSERT_EQ(0, std::remove(handset_->hostPath(kSensorFile).c_str()));
  EXPECT_TRUE(waitUntil([&] { return !sensor->initialised(); }));
  EXPECT_TRUE(waitUntil([&] { return log_.count("[PQLightSensor] diedSensorListener isDied[1]") == 1; }));
}

TEST_F(LightSensor, WithoutTheLibraryNothingStarts) {
  // The test needs a process in which the library cannot be found by name, so it skips when that
  // dlopen succeeds.
  if (void* found = dlopen("librgbwals.so", RTLD_NOW)) {
    dlclose(found);
    GTEST_SKIP() << "librgbwals.so is on this process's library path (the sanitizer builds name the "
                    "image's vendor folder in LD_LIBRARY_PATH)";
  }
  android::sp<PQLightSensor> sensor = new PQLightSensor();
  sensor->setEnabled(true);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, "PQLightSensor", "setEnabled fail: mLib[0] mContRunning[0]"));
  EXPECT_FALSE(sensor->isRunning());
  EXPECT_FALSE(sensor->enabled());
}

}  // namespace
