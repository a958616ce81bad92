// Ordered lists: MI_DlInsert keeps larger keys (compare positive) first,
// MI_DlSort is a stable sort with smaller keys (compare negative) first.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "test_nodes.h"

namespace {

// Follows only next links from the head and casts each node back to Item, which needs the link at
// the start of Item; the ids let tests check stability as well as order.
std::vector<std::pair<int, int>> KeysAndIds(const MI_Dl& list) {
  std::vector<std::pair<int, int>> out;
  for (const MI_DlNode* n = list.head; n; n = n->next) {
    const Item* item = reinterpret_cast<const Item*>(n);
    out.emplace_back(item->key, item->id);
  }
  return out;
}

// Builds a list by MI_DlInsert of the keys in order; ids are the positions.
std::vector<Item> InsertAll(MI_Dl* list, const std::vector<int>& keys) {
  // The list points into the returned vector's elements, so the nodes must outlive the list and
  // the vector must not be resized.
  std::vector<Item> items(keys.size());
  MI_DlInit(list);
  for (size_t i = 0; i < keys.size(); ++i) {
    items[i].key = keys[i];
    items[i].id = int(i);
  }
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(MI_DlInsert(list, &items[i], ItemKey, Ascending), uint32_t(i + 1));
  return items;
}

TEST(DlInsert, PlacesEachKeyWhereTheOrderSays) {
  // Existing list {9, 7, 5, 3, 1} (ids 0..4), then one new key (id 5): the
  // position of the new node.
  struct {
    const char* name;
    int key;
    size_t position;
  } cases[] = {
      {"larger than all: prepend", 11, 0},
      {"equal to the head: prepend", 9, 0},
      {"smaller than all: append", 0, 5},
      {"between neighbours", 6, 2},
      {"between neighbours near the tail", 2, 4},
      {"equal to the middle node: after it", 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MI_Dl list;
    // The five fixed keys go in first, already largest first, and c.key goes in last with id 5.
    std::vector<Item> items = InsertAll(&list, {9, 7, 5, 3, 1, c.key});
    auto got = KeysAndIds(list);
    ASSERT_EQ(got.size(), 6u);
    // The new node is identified by id 5, which tells it apart from an existing node with an equal
    // key.
    EXPECT_EQ(got[c.position], std::make_pair(c.key, 5));
    EXPECT_EQ(Keys(list).size(), 6u);  // links and count consistent
  }
}

TEST(DlInsert, KeepsListsOfEverySizeOrdered) {
  // A fixed seed makes every failing size reproducible.
  std::mt19937 rng(2104);
  for (int size = 0; size <= 70; ++size) {
    // Range 3 forces many equal keys, while range 1000 gives mostly distinct ones.
    for (int range : {3, 1000}) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " range " << range);
      std::vector<int> keys(size);
      for (int& k : keys) k = int(rng() % unsigned(range));
      MI_Dl list;
      std::vector<Item> items = InsertAll(&list, keys);
      // Only keys are compared, because an equal key goes before the head yet after a matched
      // middle node, so equal keys do not keep arrival order.
      std::vector<int> got = Keys(list);
      std::vector<int> want = keys;
      std::sort(want.begin(), want.end(), std::greater<int>());
      ASSERT_EQ(got, want);
    }
  }
}

TEST(DlSort, IsStableAgainstStdStableSortOverManySizes) {
  std::mt19937 rng(42);
  std::vector<int> sizes;
  for (int n = 0; n <= 70; ++n) sizes.push_back(n);
  // Sizes around powers of two exercise the last, partial run of each merge pass.
  for (int n : {127, 128, 129, 255, 256, 257, 1000, 4099}) sizes.push_back(n);
  for (int size : sizes) {
    // Range 1 makes every key equal, so stability alone decides the result.
    for (int range : {1, 4, 1 << 20}) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " range " << range);
      std::vector<Item> items(size);
      MI_Dl list;
      MI_DlInit(&list);
      for (int i = 0; i < size; ++i) {
        items[i].key = int(rng() % unsigned(range));
        items[i].id = i;
        MI_DlPushTail(&list, &items[i]);
      }
      // The expectation is the push order run through std::stable_sort on the key alone.
      std::vector<std::pair<int, int>> want = KeysAndIds(list);
      std::stable_sort(want.begin(), want.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      ASSERT_EQ(MI_DlSort(&list, ItemKey, Ascending), uint32_t(size));
      ASSERT_EQ(KeysAndIds(list), want);
      ASSERT_EQ(Keys(list).size(), size_t(size));  // prev links, tail and count
    }
  }
}

TEST(DlSort, SortsPresortedAndReversedInput) {
  for (bool reversed : {false, true}) {
    std::vector<Item> items(100);
    MI_Dl list;
    MI_DlInit(&list);
    for (int i = 0; i < 100; ++i) {
      // Reversed input makes every comparison in each merge favour the right run.
      items[i].key = reversed ? 99 - i : i;
      MI_DlPushTail(&list, &items[i]);
    }
    MI_DlSort(&list, ItemKey, Ascending);
    std::vector<int> want(100);
    for (int i = 0; i < 100; ++i) want[i] = i;
    EXPECT_EQ(Keys(list), want);
  }
}

}  // namespace
