// A fresh handset per test with a chosen stand-in module loaded through
// hw_get_module("gralloc"), stand-in buffers, and the live counts relative to
// the test's start.
#pragma once

#include <errno.h>
#include <gralloc_standin.h>
#include <gtest/gtest.h>
#include <hardware/hardware.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/handset.h"

namespace kv::gralloc_test {

struct HandleFree {
  void operator()(native_handle_t* h) const { gralloc_standin_free(h); }
};
using Buffer = std::unique_ptr<native_handle_t, HandleFree>;

inline Buffer allocate(size_t size) { return Buffer(gralloc_standin_allocate(size)); }

// The bytes of a buffer as its memory holds them, read through its descriptor.
inline std::string contents(const native_handle_t* h, size_t size) {
  std::string bytes(size, '\0');
  ssize_t n = pread(h->data[0], bytes.data(), size, 0);
  return n == static_cast<ssize_t>(size) ? bytes : std::string("(unreadable)");
}

class GrallocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_.reset();  // a handset restores the KV_ROOT it found when it goes
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    unsetenv("KV_HW_PATH");
    gralloc_standin_clear_failures();
    gralloc_standin_counts(&baseline_);
  }
  void TearDown() override {
    gralloc_standin_clear_failures();
    unsetenv("KV_HW_PATH");
    handset_.reset();
  }

  // Installs `file` as the handset's gralloc module and loads it.
  const hw_module_t* load(const char* file) {
    EXPECT_EQ(gralloc_standin_install(file), 0);
    const hw_module_t* module = nullptr;
    EXPECT_EQ(hw_get_module("gralloc", &module), 0);
    return module;
  }

  // What the modules hold now beyond what they held at the test's start.
  gralloc_standin_counts_t live() const {
    gralloc_standin_counts_t now;
    gralloc_standin_counts(&now);
    return {now.devices - baseline_.devices, now.buffers - baseline_.buffers,
            now.locks - baseline_.locks, now.mappings - baseline_.mappings};
  }
  void expectLive(int devices, int buffers, int locks, int mappings) const {
    gralloc_standin_counts_t c = live();
    EXPECT_EQ(c.devices, devices) << "devices";
    EXPECT_EQ(c.buffers, buffers) << "buffers";
    EXPECT_EQ(c.locks, locks) << "locks";
    EXPECT_EQ(c.mappings, mappings) << "mappings";
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  gralloc_standin_counts_t baseline_{};
};

// Handles the modules must refuse, with the reason.
struct Malformed {
  const char* name;
  Buffer (*make)();
};

inline Buffer withInts(int numFds, int magic, int size, size_t regionSize) {
  Buffer real = allocate(regionSize);
  native_handle_t* h = native_handle_create(numFds, 2);
  if (!h) return nullptr;
  for (int i = 0; i < numFds; ++i) h->data[i] = dup(real->data[0]);
  h->data[numFds] = magic;
  h->data[numFds + 1] = size;
  return Buffer(h);
}

inline const std::vector<Malformed>& malformedHandles() {
  static const std::vector<Malformed> cases = {
      {"Null", [] { return Buffer(); }},
      {"NoDescriptor", [] { return withInts(0, GRALLOC_STANDIN_MAGIC, 64, 64); }},
      {"TwoDescriptors", [] { return withInts(2, GRALLOC_STANDIN_MAGIC, 64, 64); }},
      {"OtherMagic", [] { return withInts(1, 0x12345678, 64, 64); }},
      {"SizeAboveRegion", [] { return withInts(1, GRALLOC_STANDIN_MAGIC, 128, 64); }},
      {"SizeBelowRegion", [] { return withInts(1, GRALLOC_STANDIN_MAGIC, 32, 64); }},
      {"ZeroSize", [] { return withInts(1, GRALLOC_STANDIN_MAGIC, 0, 64); }},
      {"ClosedDescriptor",
       [] {
         Buffer b = allocate(64);
         close(b->data[0]);
         b->data[0] = -1;
         return b;
       }},
      {"ExtraInt",
       [] {
         Buffer real = allocate(64);
         native_handle_t* h = native_handle_create(1, 3);
         h->data[0] = dup(real->data[0]);
         h->data[1] = GRALLOC_STANDIN_MAGIC;
         h->data[2] = 64;
         h->data[3] = 0;
         return Buffer(h);
       }},
  };
  return cases;
}

}  // namespace kv::gralloc_test
