// The picture-quality service as a HIDL host loads it: fetched through the
// HIDL runtime from the handset's image, with the simulated display manager in
// the test's process. The worker thread never ends, so every case runs in a
// process of its own (as CTest runs them).
#pragma once

#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vendor/korvalen/hardware/pq/2.2/IPictureQuality.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <string.h>

#include <hidlmemory/mapping.h>

#include "kv/logcapture.h"
#include "pq/ddp_drv.h"
#include "sim/display_manager.h"
#include "sim/handset.h"

namespace pqtest {

using android::sp;
using namespace std::chrono_literals;
using vendor::korvalen::hardware::pq::V2_0::dispPQIndexParams;
using vendor::korvalen::hardware::pq::V2_0::dispPQWinParams;
using vendor::korvalen::hardware::pq::V2_0::PQFeatureID;
using vendor::korvalen::hardware::pq::V2_0::Result;
using vendor::korvalen::hardware::pq::V2_2::IPictureQuality;

constexpr const char* kTag = "PQ";

inline std::string property(const char* name) {
  char value[PROPERTY_VALUE_MAX];
  property_get(name, value, "");
  return value;
}

class PQService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }

  void startDisplay(kv::sim::DisplayOptions options = {}) {
    std::string error;
    display_ = kv::sim::DisplayManager::create(options, &error);
    ASSERT_NE(display_, nullptr) << error;
  }

  // The handset without its customisation library: the built-in tables.
  void removeCustomisation() {
    ASSERT_EQ(0, unlink(handset_->hostPath("/vendor/" KV_LIBDIR "/libpqcustom.so").c_str()));
  }

  void fetch() {
    pq_ = IPictureQuality::getService();
    ASSERT_NE(pq_, nullptr);
  }

  // The display, the service, and the worker through its first frame.
  void startService() {
    startDisplay();
    fetch();
    waitForFirstFrame();
  }

  void waitForFirstFrame() {
    ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_COLOR_REG, 1, 20s)) << "no frame reached the display";
  }

  // Waits until a line containing `fragment` was logged.
  bool waitForLog(const std::string& fragment, std::chrono::milliseconds timeout = 20s) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (log_.count(fragment) == 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The shared memory is there once getAshmem answers OK.
  bool waitForAshmem(std::chrono::milliseconds timeout = 20s) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      Result result = Result::UNAVAILABLE;
      pq_->getAshmem([&](Result r, const android::hardware::hidl_memory&) { result = r; });
      if (result == Result::OK) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(5ms);
    }
  }

  int32_t tuningField(int index) { return tuningWords(index, 1)[0]; }

  // Words of the tuning block, read through a mapping of the block as
  // another process would.
  std::vector<int32_t> tuningWords(int first, int count) {
    std::vector<int32_t> words(static_cast<size_t>(count), -1);
    Result result = Result::UNAVAILABLE;
    pq_->getAshmem([&](Result r, const android::hardware::hidl_memory& memory) {
      result = r;
      if (r != Result::OK) return;
      auto mapped = android::hardware::mapMemory(memory);
      if (mapped == nullptr) return;
      mapped->read();
      memcpy(words.data(), static_cast<const int32_t*>(static_cast<void*>(mapped->getPointer())) + first,
             words.size() * sizeof(int32_t));
      mapped->commit();
    });
    EXPECT_EQ(result, Result::OK);
    return words;
  }

  kv::LogCapture log_;
  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<kv::sim::DisplayManager> display_;
  sp<IPictureQuality> pq_;
};

}  // namespace pqtest
