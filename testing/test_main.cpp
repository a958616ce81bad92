// The main of every test binary. A test starts from the same environment
// whatever the caller exported: the variables that steer logging, HAL lookup
// and simulated devices are cleared (a test that wants one sets it itself),
// and KV_ROOT names a root where nothing exists and nothing can be made, so
// that a component run by a test without a handset of its own never reaches
// the machine's own handset paths ("/dev/__properties__", "/data", "/vendor").
#include <gtest/gtest.h>

#include "kv_test_environment.h"

int main(int argc, char** argv) {
  kv::testing::resetEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
