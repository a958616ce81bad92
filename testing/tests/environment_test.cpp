// A test binary starts from the same environment whatever its caller exported
// (CTest runs this one with every variable set).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "kv_test_environment.h"

TEST(TestEnvironment, StartsFromTheSameEnvironment) {
  for (const char* name : kv::testing::kClearedVariables)
    EXPECT_EQ(getenv(name), nullptr) << name << " reached the test";
  ASSERT_NE(getenv("KV_ROOT"), nullptr);
  EXPECT_STREQ(getenv("KV_ROOT"), kv::testing::kNoHandsetRoot);
}
