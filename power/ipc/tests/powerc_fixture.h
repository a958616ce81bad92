// Every client test runs on its own bare handset (its own KV_ROOT, so the
// daemon's abstract name is its own) with the log captured.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/logcapture.h"
#include "power/powerc.h"
#include "powerc_internal.h"
#include "sim/handset.h"

// Appends raw bytes (resize and copy: GCC's -O3 bounds check misreads
// vector::insert of a small range).
inline void appendBytes(std::vector<uint8_t>& to, const void* data, size_t n) {
  const size_t at = to.size();
  to.resize(at + n);
  if (n) memcpy(to.data() + at, data, n);
}

class PowercTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
  }
  void TearDown() override { powerd_ipc_set_timeout_ms(0); }

  bool logged(const std::string& text) const {
    return log_.contains(ANDROID_LOG_DEBUG, POWERC_TAG, text);
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  kv::LogCapture log_;
};
