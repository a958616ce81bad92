// One table over the libraries of the build: every TEST_P of TuningLibraryTest
// runs once per library, loaded from the handset.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tuning_libraries.h"

namespace camtest {

// Minimum buffer size and copied size of each kind 0 … 10.
struct KindCase {
  int kind;
  uint32_t minSize;
  uint32_t recordSize;  // 0: nothing copied
};
extern const KindCase kKinds[11];

class TuningLibraryTest : public ::testing::TestWithParam<LibraryRow> {
 protected:
  void SetUp() override {
    lib_ = std::make_unique<Library>(GetParam());
    ASSERT_TRUE(lib_->ok()) << GetParam().library << ": " << lib_->error;
  }
  void TearDown() override { lib_.reset(); }

  const LibraryRow& row() const { return GetParam(); }
  std::unique_ptr<Library> lib_;
};

}  // namespace camtest
