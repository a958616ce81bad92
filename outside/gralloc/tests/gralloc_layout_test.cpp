// Gralloc record layouts and values of this build's ABI, against the Android
// figures and against what a C translation unit computes.
#include <gtest/gtest.h>
#include <hardware/gralloc.h>
#include <hardware/gralloc1.h>

#include "gralloc_layout_c.h"

namespace {

// One row per checked size or offset: the value this C++ unit computes, the figure expected for
// 8-byte pointers (lp64), the figure for other builds (ilp32), and the value kv_gralloc_layout_c
// computes in the C unit.
struct Expected {
  const char* what;
  size_t actual;
  size_t lp64;
  size_t ilp32;
  size_t fromC;
};

// Each row makes two checks. The first shows whether the header disagrees with the fixed figures;
// the second shows whether the C and C++ compilers lay the same record out differently. The row's
// what string names the record in any failure message.
TEST(GrallocLayout, RecordsAndOffsets) {
  const kv_gralloc_layout c = kv_gralloc_layout_c();
  const Expected rows[] = {
      {"sizeof gralloc_module_t", sizeof(gralloc_module_t), 344, 176, c.gralloc_module},
      {"gralloc_module_t.lock", offsetof(gralloc_module_t, lock), 264, 136, c.gralloc_module_lock},
      {"sizeof alloc_device_t", sizeof(alloc_device_t), 200, 104, c.alloc_device},
      {"alloc_device_t.dump", offsetof(alloc_device_t, dump), 136, 72, c.alloc_device_dump},
      {"sizeof gralloc1_device_t", sizeof(gralloc1_device_t), 136, 72, c.gralloc1_device},
      {"gralloc1_device_t.getFunction", offsetof(gralloc1_device_t, getFunction), 128, 68,
       c.gralloc1_device_get_function},
      {"sizeof gralloc1_rect_t", sizeof(gralloc1_rect_t), 16, 16, c.gralloc1_rect},
  };
  // The pointer size picks the column: 8 bytes selects lp64, any other size ilp32. Both columns
  // hold 16 for gralloc1_rect_t, so that row checks the same on every build.
  const bool lp64 = sizeof(void*) == 8;
  for (const Expected& r : rows) {
    EXPECT_EQ(r.actual, lp64 ? r.lp64 : r.ilp32) << r.what;
    EXPECT_EQ(r.fromC, r.actual) << r.what << " differs between C and C++";
  }
}

// Compares macro and enum values from the gralloc headers against fixed numbers. Every value is
// widened to long long, so enums and plain macros compare alike in one EXPECT_EQ loop. The OFTEN
// values lie inside their masks: READ_OFTEN 0x3 within READ_MASK 0xF, and WRITE_OFTEN 0x30 within
// WRITE_MASK 0xF0.
TEST(GrallocLayout, Values) {
  struct Value {
    const char* name;
    long long actual, expected;
  } values[] = {
      {"GRALLOC_MODULE_API_VERSION_0_3", GRALLOC_MODULE_API_VERSION_0_3, 0x0003},
      {"GRALLOC_MODULE_API_VERSION_1_0", GRALLOC_MODULE_API_VERSION_1_0, 0x0100},
      {"GRALLOC_USAGE_SW_READ_RARELY", GRALLOC_USAGE_SW_READ_RARELY, 0x2},
      {"GRALLOC_USAGE_SW_READ_OFTEN", GRALLOC_USAGE_SW_READ_OFTEN, 0x3},
      {"GRALLOC_USAGE_SW_READ_MASK", GRALLOC_USAGE_SW_READ_MASK, 0xF},
      {"GRALLOC_USAGE_SW_WRITE_RARELY", GRALLOC_USAGE_SW_WRITE_RARELY, 0x20},
      {"GRALLOC_USAGE_SW_WRITE_OFTEN", GRALLOC_USAGE_SW_WRITE_OFTEN, 0x30},
      {"GRALLOC_USAGE_SW_WRITE_MASK", GRALLOC_USAGE_SW_WRITE_MASK, 0xF0},
      {"GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE", GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE, 3},
      {"GRALLOC1_CAPABILITY_LAYERED_BUFFERS", GRALLOC1_CAPABILITY_LAYERED_BUFFERS, 2},
      {"GRALLOC1_FUNCTION_GET_BACKING_STORE", GRALLOC1_FUNCTION_GET_BACKING_STORE, 8},
      {"GRALLOC1_FUNCTION_RETAIN", GRALLOC1_FUNCTION_RETAIN, 15},
      {"GRALLOC1_FUNCTION_RELEASE", GRALLOC1_FUNCTION_RELEASE, 16},
      {"GRALLOC1_FUNCTION_LOCK", GRALLOC1_FUNCTION_LOCK, 18},
      {"GRALLOC1_FUNCTION_UNLOCK", GRALLOC1_FUNCTION_UNLOCK, 20},
      {"GRALLOC1_ERROR_BAD_HANDLE", GRALLOC1_ERROR_BAD_HANDLE, 2},
      {"GRALLOC1_ERROR_NO_RESOURCES", GRALLOC1_ERROR_NO_RESOURCES, 5},
      {"GRALLOC1_ERROR_UNSUPPORTED", GRALLOC1_ERROR_UNSUPPORTED, 7},
      {"GRALLOC1_PRODUCER_USAGE_CPU_WRITE", GRALLOC1_PRODUCER_USAGE_CPU_WRITE, 0x20},
      {"GRALLOC1_PRODUCER_USAGE_CPU_WRITE_OFTEN", GRALLOC1_PRODUCER_USAGE_CPU_WRITE_OFTEN, 0x60},
      {"GRALLOC1_CONSUMER_USAGE_CPU_READ", GRALLOC1_CONSUMER_USAGE_CPU_READ, 0x2},
      {"GRALLOC1_CONSUMER_USAGE_CPU_READ_OFTEN", GRALLOC1_CONSUMER_USAGE_CPU_READ_OFTEN, 0x6},
  };
  for (const Value& v : values) EXPECT_EQ(v.actual, v.expected) << v.name;
  // The module id and device name are char pointers, so they are compared by content with
  // EXPECT_STREQ, not by address.
  EXPECT_STREQ(GRALLOC_HARDWARE_MODULE_ID, "gralloc");
  EXPECT_STREQ(GRALLOC_HARDWARE_GPU0, "gpu0");
}

}  // namespace
