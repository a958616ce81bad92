// The tuning block's accessors on a block of their own, and the register
// dump's number formatting.
#include <android/hidl/allocator/1.0/IAllocator.h>
#include <gtest/gtest.h>
#include <hidlmemory/mapping.h>

#include <vector>

#include "PQAshmemProxy.h"
#include "PictureQuality.h"

namespace {

using android::hidl::allocator::V1_0::IAllocator;

// Gives the proxy a tuning block of its own from the ashmem allocator, with no service running.
// words() reads the same mapping the proxy writes.
class Proxy : public ::testing::Test {
 protected:
  void SetUp() override {
    auto allocator = IAllocator::getService("ashmem");
    ASSERT_NE(allocator, nullptr);
    allocator->allocate(PQ_ASHMEM_SIZE, [this](bool ok, const android::hardware::hidl_memory& m) {
      // A failed ASSERT here only leaves the callback, so memory_ stays null and the check below
      // stops the test.
      ASSERT_TRUE(ok);
      memory_ = android::hardware::mapMemory(m);
    });
    ASSERT_NE(memory_, nullptr);
  }
  const uint32_t* words() { return static_cast<const uint32_t*>(static_cast<void*>(memory_->getPointer())); }
  android::sp<android::hidl::memory::V1_0::IMemory> memory_;
  // Unmapped until a test calls initMapMemory.
  PQAshmemProxy proxy_;
};

// Before initMapMemory every accessor refuses with -1 and leaves its output untouched, here still
// 7. getPQValueFromAshmem instead returns 0.
TEST_F(Proxy, NothingIsAccessedBeforeTheBlockIsMapped) {
  int value = 7;
  std::vector<uint32_t> table(8, 1);
  EXPECT_FALSE(proxy_.isValid(0));
  EXPECT_EQ(-1, proxy_.setTuningField(0, 1));
  EXPECT_EQ(-1, proxy_.getTuningField(0, &value));
  EXPECT_EQ(7, value);
  EXPECT_EQ(-1, proxy_.setTuningArray(PROXY_COLOR_CUST, 0, table.data(), 8));
  EXPECT_EQ(0, proxy_.getPQValueFromAshmem(1, 0xFFFF, &value)) << "a failed read is not reported as done";
}

TEST_F(Proxy, WordIndicesAndTableRangesAreBounded) {
  proxy_.initMapMemory(memory_);
  // Word indices 0 through 12800 inclusive are valid, so the table areas beyond 12800 can only be
  // reached through setTuningArray.
  EXPECT_TRUE(proxy_.isValid(12800));
  EXPECT_FALSE(proxy_.isValid(12801));
  EXPECT_FALSE(proxy_.isValid(-1));
  std::vector<uint32_t> table(4096, 0xA5A5A5A5u);
  struct Case {
    int offset;
    int words;
    int result;
  } cases[] = {{4000, 96, -1}, {4000, 95, 0}, {4096, 1, -1}, {-1, 1, -1}, {0, -1, -1}, {0, 4095, 0}, {0, 4096, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, proxy_.setTuningArray(PROXY_TDSHP_CUST, c.offset, table.data(), c.words))
        << c.offset << "+" << c.words;
  }
  // The last accepted copy filled area 4 up to its last word but one, nothing beyond.
  const uint32_t* area4 = words() + 12800 + 4096 * 4;
  EXPECT_EQ(0xA5A5A5A5u, area4[4094]);
  EXPECT_EQ(0u, area4[4095]);
  // Word 4096 is the first word of area 5; the copy never reaches it.
  EXPECT_EQ(0u, area4[4096]);
}

TEST_F(Proxy, BufferHandshakeWords) {
  proxy_.initMapMemory(memory_);
  const uint32_t* w = words();
  // The arguments are buffer, field, value and a last value, with field 0xFFFF setting the
  // buffer's mode. Mode 1 puts 1 in word 1023 and in word 1020.
  EXPECT_EQ(1, proxy_.setPQValueToAshmem(1, 0xFFFF, 1, 0));  // read-out: mode, prepare, ready cleared
  EXPECT_EQ(1u, w[1023]);
  EXPECT_EQ(1u, w[1020]);
  proxy_.setTuningField(1019, 9);
  EXPECT_EQ(1, proxy_.setPQValueToAshmem(1, 0xFFFF, 1, 2));  // scenario 2 keeps the ready word
  EXPECT_EQ(9u, w[1019]);
  // A data field is writable only in mode 2. After the switch, field 8 of buffer 1 lands at word
  // 514.
  EXPECT_EQ(0, proxy_.setPQValueToAshmem(1, 8, 5, 0)) << "not in overwrite mode";
  EXPECT_EQ(1, proxy_.setPQValueToAshmem(1, 0xFFFF, 2, 0));
  EXPECT_EQ(1, proxy_.setPQValueToAshmem(1, 8, 5, 0));
  EXPECT_EQ(5u, w[514]);
  // Field 0xFFFE sets word 1022 to 1 and clears word 1021.
  EXPECT_EQ(1, proxy_.setPQValueToAshmem(1, 0xFFFE, 0, 0));  // sync raised, sync done cleared
  EXPECT_EQ(1u, w[1022]);
  EXPECT_EQ(0u, w[1021]);
  EXPECT_EQ(0, proxy_.setPQValueToAshmem(1, 0xFFFF, 4, 0)) << "no such mode";
  EXPECT_EQ(0, proxy_.setPQValueToAshmem(25, 0xFFFF, 1, 0)) << "no such buffer";
  // Fields 2028 and 6 of buffer 1 are refused, even in mode 2.
  EXPECT_EQ(0, proxy_.setPQValueToAshmem(1, 2028, 1, 0));
  EXPECT_EQ(0, proxy_.setPQValueToAshmem(1, 6, 1, 0));
  int value = -1;
  // Buffer 22 has had no mode set, so the read is refused.
  EXPECT_EQ(0, proxy_.getPQValueFromAshmem(22, 0xFFFE, &value)) << "buffer 22 is in mode 0";
}

// Each value is right-aligned in five characters. The size is the buffer's byte count including
// the terminator: size 10 holds 9 characters, and size 1 only the terminator.
TEST(PrintIntArray, GroupsOfFourThenTwoThenOne) {
  using vendor::korvalen::hardware::pq::V2_2::implementation::PictureQuality;
  const unsigned values[] = {1, 22, 333, 4444, 5, 6, 7};
  struct Case {
    int size;
    int count;
    const char* text;
  } cases[] = {
      {512, 7, "    1   22  333 4444    5    6    7"},
      {512, 3, "    1   22  333"},
      {512, 1, "    1"},
      {512, 0, ""},
      {10, 7, "    1   2"},  // cut short, always terminated
      {1, 7, ""},
  };
  for (const Case& c : cases) {
    char buffer[512];
    // Pre-filling with 'x' makes a missing terminator show up as stray text in the comparison.
    memset(buffer, 'x', sizeof buffer);
    PictureQuality::printIntArray(buffer, c.size, values, c.count);
    EXPECT_STREQ(c.text, buffer) << c.size << "/" << c.count;
  }
}

}  // namespace
