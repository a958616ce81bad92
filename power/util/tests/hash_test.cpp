// MI_H: insertion, lookup, deletion and iteration over caller buckets.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "power/putil.h"

namespace {

// The table is handed Entry addresses and hands them back, with link as the first member.
struct Entry {
  MI_HNode link;
  int key;
};

// The table reads keys through this function; it returns the key's address, which IntHash and
// IntCompare both dereference.
const void* EntryKey(const void* node) { return &static_cast<const Entry*>(node)->key; }
// Returns the difference of the two ints, whose sign orders them; the test keys stay between 0 and
// 99.
int IntCompare(const void* a, const void* b) {
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}
// Negative hashes must still pick a bucket in range.
int IntHash(const void* key) { return *static_cast<const int*>(key) * -7; }

// With 20 entries in 5 buckets, at least one chain holds four or more entries, so deletion hits
// chains of several nodes.
class HashTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBuckets = 5;
  void SetUp() override {
    // The fixture owns the bucket array, and the table is given only a pointer to it.
    MI_HInit(&table_, kBuckets, IntHash, IntCompare, EntryKey, buckets_);
    for (int i = 0; i < 20; ++i) entries_[i].key = i;
  }
  // HFirst starts the walk and HNext continues it until null, across all buckets.
  std::vector<int> IteratedKeys() {
    std::vector<int> keys;
    for (void* n = MI_HFirst(&table_); n; n = MI_HNext(&table_, n))
      keys.push_back(static_cast<Entry*>(n)->key);
    return keys;
  }
  MI_H table_{};
  MI_HNode* buckets_[kBuckets];
  Entry entries_[20] = {};
};

TEST_F(HashTest, InsertFindDeleteAndIterate) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(MI_HInsert(&table_, &entries_[i]), uint32_t(i + 1));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(MI_HFind(&table_, &entries_[i].key), &entries_[i]);
  int absent = 99;
  EXPECT_EQ(MI_HFind(&table_, &absent), nullptr);

  std::vector<int> seen = IteratedKeys();
  // Exactly 20 visits and 20 distinct keys mean each entry is seen once.
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 20u);

  // Delete from the front, middle and end of the chains.
  for (int i : {0, 5, 10, 15, 19, 7}) {
    uint32_t before = MI_HCount(&table_);
    // Delete returns the new count and clears the entry's link. Deleting the same entry again must
    // fail.
    EXPECT_EQ(MI_HDelete(&table_, &entries_[i]), before - 1);
    EXPECT_EQ(entries_[i].link.next, nullptr);
    EXPECT_EQ(MI_HFind(&table_, &entries_[i].key), nullptr);
    EXPECT_EQ(MI_HDelete(&table_, &entries_[i]), MI_FAIL) << "deleted twice";
  }
  EXPECT_EQ(MI_HCount(&table_), 14u);
  EXPECT_EQ(IteratedKeys().size(), 14u);
}

// Two entries share key 3, and Find must return the one inserted last.
TEST_F(HashTest, FindReturnsTheNewestOfEqualKeys) {
  Entry twin{};
  twin.key = 3;
  MI_HInsert(&table_, &entries_[3]);
  MI_HInsert(&table_, &twin);
  EXPECT_EQ(MI_HFind(&table_, &twin.key), &twin);
}

TEST_F(HashTest, EmptyTableHasNothingToIterate) {
  EXPECT_EQ(MI_HFirst(&table_), nullptr);
  EXPECT_EQ(MI_HCount(&table_), 0u);
}

TEST_F(HashTest, NullArgumentsAndFullTable) {
  int key = 1;
  EXPECT_EQ(MI_HInsert(nullptr, &entries_[0]), MI_FAIL);
  EXPECT_EQ(MI_HInsert(&table_, nullptr), MI_FAIL);
  EXPECT_EQ(MI_HDelete(nullptr, &entries_[0]), MI_FAIL);
  EXPECT_EQ(MI_HDelete(&table_, nullptr), MI_FAIL);
  EXPECT_EQ(MI_HFind(nullptr, &key), nullptr);
  EXPECT_EQ(MI_HFind(&table_, nullptr), nullptr);
  EXPECT_EQ(MI_HCount(nullptr), MI_FAIL);
  EXPECT_EQ(MI_HFirst(nullptr), nullptr);
  EXPECT_EQ(MI_HNext(nullptr, &entries_[0]), nullptr);
  EXPECT_EQ(MI_HNext(&table_, nullptr), nullptr);

  // A count forced to MI_DL_FULL refuses the insert, so HFirst still finds nothing.
  table_.count = MI_DL_FULL;
  EXPECT_EQ(MI_HInsert(&table_, &entries_[0]), MI_FAIL);
  EXPECT_EQ(MI_HFirst(&table_), nullptr);
}

// Each call has one null argument. Count 77 and a null hash afterwards show that no call wrote any
// field.
TEST(HashInit, NullPointersLeaveTheTableUntouched) {
  MI_HNode* buckets[2] = {};
  MI_H table{};
  table.count = 77;
  MI_HInit(&table, 2, nullptr, IntCompare, EntryKey, buckets);
  MI_HInit(&table, 2, IntHash, nullptr, EntryKey, buckets);
  MI_HInit(&table, 2, IntHash, IntCompare, nullptr, buckets);
  MI_HInit(&table, 2, IntHash, IntCompare, EntryKey, nullptr);
  MI_HInit(nullptr, 2, IntHash, IntCompare, EntryKey, buckets);
  EXPECT_EQ(table.count, 77u);
  EXPECT_EQ(table.hash, nullptr);
}

// With zero buckets every operation refuses, and the one bucket slot passed is never written.
TEST(HashInit, ZeroBucketsHoldNothing) {
  MI_HNode* bucket = nullptr;
  MI_H table{};
  MI_HInit(&table, 0, IntHash, IntCompare, EntryKey, &bucket);
  Entry e{};
  e.key = 4;
  EXPECT_EQ(MI_HInsert(&table, &e), MI_FAIL);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(bucket, nullptr);
  EXPECT_EQ(MI_HFind(&table, &e.key), nullptr);
  EXPECT_EQ(MI_HDelete(&table, &e), MI_FAIL);
  EXPECT_EQ(MI_HFirst(&table), nullptr);
  EXPECT_EQ(MI_HNext(&table, &e), nullptr);
}

// A zero-initialised table that never went through MI_HInit refuses both insert and find.
TEST(HashInit, UninitialisedTableIsRefused) {
  MI_H table{};
  Entry e{};
  EXPECT_EQ(MI_HInsert(&table, &e), MI_FAIL);
  EXPECT_EQ(MI_HFind(&table, &e.key), nullptr);
}

}  // namespace
