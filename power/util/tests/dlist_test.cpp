// Linking, unlinking, navigation and the null and full cases of MI_Dl.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "test_nodes.h"

namespace {

// Each test gets a fresh fixture, so list_ starts empty and items_ holds eight unlinked items
// keyed 0 to 7. Tests link only the items they need, usually through Fill.
class DlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MI_DlInit(&list_);
    for (int i = 0; i < 8; ++i) items_[i].key = i;
  }
  // Pushes items 0..n-1 to the tail.
  void Fill(int n) {
    // Pushing item i must return the new count i + 1, so Fill(4) expects 1, 2, 3 and 4. ASSERT_EQ
    // in a void helper leaves only Fill, not the calling test.
    for (int i = 0; i < n; ++i) ASSERT_EQ(MI_DlPushTail(&list_, &items_[i]), uint32_t(i + 1));
  }
  MI_Dl list_;
  // Zero initialisation leaves every link pointer null, which the unlink checks compare against.
  Item items_[8] = {};
};

// Every entry point is given a null list, node, callback or key function. Calls that return
// pointers must give nullptr, and calls that return counts must give MI_FAIL. None of the refusals
// may touch the initialised list.
TEST(DlNull, EveryOperationRefusesNullArguments) {
  MI_Dl list;
  Item item{};
  MI_DlInit(&list);
  EXPECT_EQ(MI_DlInit(nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlPushTail(nullptr, &item), MI_FAIL);
  EXPECT_EQ(MI_DlPushTail(&list, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlPushHead(nullptr, &item), MI_FAIL);
  EXPECT_EQ(MI_DlPushHead(&list, nullptr), MI_FAIL);
  // Only the reference may be null, as a later test shows; here the list or the new node is null
  // instead.
  EXPECT_EQ(MI_DlInsertAfter(nullptr, nullptr, &item), MI_FAIL);
  EXPECT_EQ(MI_DlInsertAfter(&list, nullptr, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlInsertBefore(nullptr, nullptr, &item), MI_FAIL);
  EXPECT_EQ(MI_DlInsertBefore(&list, nullptr, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlDelete(nullptr, &item), MI_FAIL);
  EXPECT_EQ(MI_DlDelete(&list, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlPopHead(nullptr), nullptr);
  EXPECT_EQ(MI_DlPopTail(nullptr), nullptr);
  EXPECT_EQ(MI_DlCount(nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlFirst(nullptr), nullptr);
  EXPECT_EQ(MI_DlNext(nullptr), nullptr);
  EXPECT_EQ(MI_DlLast(nullptr), nullptr);
  EXPECT_EQ(MI_DlPrev(nullptr), nullptr);
  EXPECT_EQ(MI_DlStep(nullptr, 1), nullptr);
  EXPECT_EQ(MI_DlNth(nullptr, 0), nullptr);
  EXPECT_EQ(MI_DlIndex(nullptr, &item), MI_FAIL);
  EXPECT_EQ(MI_DlIndex(&list, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlConcat(nullptr, &list), MI_FAIL);
  EXPECT_EQ(MI_DlConcat(&list, nullptr), MI_FAIL);
  // A capture-free lambda converts to a plain function pointer, so it can stand in for a real
  // callback.
  EXPECT_EQ(MI_DlWalk(nullptr, [](void*, void*) {}, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlWalk(&list, nullptr, nullptr), MI_FAIL);
  int key = 0;
  EXPECT_EQ(MI_DlFind(nullptr, &key, ItemKey, Ascending), nullptr);
  EXPECT_EQ(MI_DlFind(&list, &key, nullptr, Ascending), nullptr);
  EXPECT_EQ(MI_DlFind(&list, &key, ItemKey, nullptr), nullptr);
  EXPECT_EQ(MI_DlInsert(nullptr, &item, ItemKey, Ascending), MI_FAIL);
  EXPECT_EQ(MI_DlInsert(&list, nullptr, ItemKey, Ascending), MI_FAIL);
  EXPECT_EQ(MI_DlInsert(&list, &item, nullptr, Ascending), MI_FAIL);
  EXPECT_EQ(MI_DlInsert(&list, &item, ItemKey, nullptr), MI_FAIL);
  EXPECT_EQ(MI_DlSort(nullptr, ItemKey, Ascending), MI_FAIL);
  EXPECT_EQ(MI_DlSort(&list, nullptr, Ascending), MI_FAIL);
  EXPECT_EQ(MI_DlSort(&list, ItemKey, nullptr), MI_FAIL);
  // Count still 0 and head still null show that no rejected call linked anything.
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.head, nullptr);
}

// Each insertion into a list of items 0, 1, 2 with a reference node (or
// none), as the resulting key order; key 9 is the new node.
struct InsertCase {
  const char* name;
  // True selects MI_DlInsertAfter and false selects MI_DlInsertBefore.
  bool after;
  int ref;  // index into the list, -1 for a null reference
  // Keys from head to tail after the insertion.
  std::vector<int> expect;
};

// With a null reference, "after" prepends and "before" appends, so each direction falls back to
// the opposite end.
TEST_F(DlTest, InsertAfterAndBeforeByReference) {
  const InsertCase cases[] = {
      {"after head", true, 0, {0, 9, 1, 2}},
      {"after middle", true, 1, {0, 1, 9, 2}},
      {"after tail appends", true, 2, {0, 1, 2, 9}},
      {"after null prepends", true, -1, {9, 0, 1, 2}},
      {"before head prepends", false, 0, {9, 0, 1, 2}},
      {"before middle", false, 1, {0, 9, 1, 2}},
      {"before tail", false, 2, {0, 1, 9, 2}},
      {"before null appends", false, -1, {0, 1, 2, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own three-node list, so the cases never share links.
    MI_Dl list;
    Item items[3] = {}, added{};
    MI_DlInit(&list);
    for (int i = 0; i < 3; ++i) {
      items[i].key = i;
      MI_DlPushTail(&list, &items[i]);
    }
    added.key = 9;
    // A ref of -1 becomes a null reference; any other value points at items[ref].
    void* ref = c.ref < 0 ? nullptr : &items[c.ref];
    uint32_t n = c.after ? MI_DlInsertAfter(&list, ref, &added) : MI_DlInsertBefore(&list, ref, &added);
    // Every case grows the list from 3 nodes to 4.
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Keys(list), c.expect);
  }
}

// On an empty list, both directions ignore a reference that is not in the list. The new node
// becomes the only one, and the call returns count 1.
TEST_F(DlTest, InsertIntoEmptyListGivesTheOnlyNode) {
  for (bool after : {true, false}) {
    MI_Dl list;
    MI_DlInit(&list);
    Item other{};
    void* ref = &other;  // ignored: the list is empty
    EXPECT_EQ(after ? MI_DlInsertAfter(&list, ref, &items_[5]) : MI_DlInsertBefore(&list, ref, &items_[5]),
              1u);
    EXPECT_EQ(Keys(list), std::vector<int>{5});
  }
}

// Push at either end returns the new count. Pop at either end returns the node and clears the link
// that pointed into the list.
TEST_F(DlTest, PushAndPopAtBothEnds) {
  EXPECT_EQ(MI_DlPushTail(&list_, &items_[1]), 1u);
  EXPECT_EQ(MI_DlPushHead(&list_, &items_[0]), 2u);
  EXPECT_EQ(MI_DlPushTail(&list_, &items_[2]), 3u);
  EXPECT_EQ(Keys(list_), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(MI_DlPopHead(&list_), &items_[0]);
  EXPECT_EQ(items_[0].link.next, nullptr);
  EXPECT_EQ(MI_DlPopTail(&list_), &items_[2]);
  EXPECT_EQ(items_[2].link.prev, nullptr);
  EXPECT_EQ(MI_DlPopTail(&list_), &items_[1]);
  // Popping an empty list returns null rather than a count or MI_FAIL.
  EXPECT_EQ(MI_DlPopHead(&list_), nullptr);
  EXPECT_EQ(MI_DlPopTail(&list_), nullptr);
  EXPECT_EQ(Keys(list_), std::vector<int>{});
}

// Delete returns the remaining count and clears both links of the removed node. Deleting head,
// tail and then the new head covers each end fix-up.
TEST_F(DlTest, DeleteFixesEndsAndClearsLinks) {
  Fill(4);
  EXPECT_EQ(MI_DlDelete(&list_, &items_[0]), 3u);  // head
  EXPECT_EQ(MI_DlDelete(&list_, &items_[3]), 2u);  // tail
  EXPECT_EQ(MI_DlDelete(&list_, &items_[1]), 1u);  // middle-to-be-head
  EXPECT_EQ(Keys(list_), std::vector<int>{2});
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(items_[i].link.next, nullptr);
    EXPECT_EQ(items_[i].link.prev, nullptr);
  }
  // Zero is a valid result when the last node leaves, and both ends reset to null.
  EXPECT_EQ(MI_DlDelete(&list_, &items_[2]), 0u);
  EXPECT_EQ(list_.head, nullptr);
  EXPECT_EQ(list_.tail, nullptr);
  // Nothing to unlink from an empty list: a failure, not a count.
  EXPECT_EQ(MI_DlDelete(&list_, &items_[2]), MI_FAIL);
}

// Writing count directly simulates a full list. Both MI_DL_FULL and MI_FAIL as counts must refuse
// every insertion kind, and the unchanged head and tail show nothing was partly linked.
TEST_F(DlTest, FullListRefusesEveryInsertion) {
  Fill(1);
  for (uint32_t count : {MI_DL_FULL, MI_FAIL}) {
    list_.count = count;
    Item extra{};
    EXPECT_EQ(MI_DlPushTail(&list_, &extra), MI_FAIL);
    EXPECT_EQ(MI_DlPushHead(&list_, &extra), MI_FAIL);
    EXPECT_EQ(MI_DlInsertAfter(&list_, &items_[0], &extra), MI_FAIL);
    EXPECT_EQ(MI_DlInsertBefore(&list_, &items_[0], &extra), MI_FAIL);
    EXPECT_EQ(MI_DlInsert(&list_, &extra, ItemKey, Ascending), MI_FAIL);
    EXPECT_EQ(list_.head, &items_[0].link);
    EXPECT_EQ(list_.tail, &items_[0].link);
  }
  // From MI_DL_FULL - 1, one push still succeeds and returns exactly MI_DL_FULL.
  list_.count = MI_DL_FULL - 1;  // one more still fits
  Item last{};
  EXPECT_EQ(MI_DlPushTail(&list_, &last), MI_DL_FULL);
}

// Step moves n links forward for positive n and backward for negative n, and gives null once it
// runs off either end. From 2, a step of -1 gives item 1, while from 0 it gives null. The INT32
// extremes must also give null on five nodes.
TEST_F(DlTest, StepNthAndIndex) {
  Fill(5);
  struct {
    int from, n, expect;  // expect -1: null
  } steps[] = {{0, 0, 0}, {0, 4, 4}, {0, 5, -1}, {4, -4, 0}, {4, -5, -1},
               {2, 1, 3}, {2, -1, 1}, {0, -1, -1}, {1, INT32_MIN, -1}, {3, INT32_MAX, -1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.from << " by " << s.n);
    void* want = s.expect < 0 ? nullptr : &items_[s.expect];
    EXPECT_EQ(MI_DlStep(&items_[s.from], s.n), want);
  }
  // Nth counts from 0, so on five nodes 4 is the last valid index and both 5 and -1 give null.
  EXPECT_EQ(MI_DlNth(&list_, 0), &items_[0]);
  EXPECT_EQ(MI_DlNth(&list_, 4), &items_[4]);
  EXPECT_EQ(MI_DlNth(&list_, 5), nullptr);
  EXPECT_EQ(MI_DlNth(&list_, -1), nullptr);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(MI_DlIndex(&list_, &items_[i]), i);
  // Item 6 was never linked, so Index finds no position and gives MI_FAIL.
  EXPECT_EQ(MI_DlIndex(&list_, &items_[6]), MI_FAIL);
  EXPECT_EQ(MI_DlFirst(&list_), &items_[0]);
  EXPECT_EQ(MI_DlLast(&list_), &items_[4]);
  EXPECT_EQ(MI_DlNext(&items_[1]), &items_[2]);
  EXPECT_EQ(MI_DlPrev(&items_[1]), &items_[0]);
  EXPECT_EQ(MI_DlCount(&list_), 5u);
}

// The cases cover every empty and non-empty pairing. Keys 0 to dst - 1 go into dst and the rest
// into src, so a correct concat reads 0 to n - 1 in order.
TEST_F(DlTest, ConcatMovesAllNodesAndEmptiesTheSource) {
  struct {
    int dst, src;
  } cases[] = {{0, 0}, {0, 3}, {2, 0}, {2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dst << "+" << c.src);
    MI_Dl dst, src;
    Item items[8] = {};
    MI_DlInit(&dst);
    MI_DlInit(&src);
    std::vector<int> want;
    for (int i = 0; i < c.dst + c.src; ++i) {
      items[i].key = i;
      MI_DlPushTail(i < c.dst ? &dst : &src, &items[i]);
      want.push_back(i);
    }
    // The result is the combined count, and src must read as empty afterwards.
    EXPECT_EQ(MI_DlConcat(&dst, &src), uint32_t(c.dst + c.src));
    EXPECT_EQ(Keys(dst), want);
    EXPECT_EQ(Keys(src), std::vector<int>{});
  }
}

// Concat is refused when the two counts together would exceed MI_DL_MAX. On refusal, src keeps its
// node and dst's tail still ends the list.
TEST_F(DlTest, ConcatRefusesOverflowAndSelf) {
  Fill(2);
  MI_Dl src;
  MI_DlInit(&src);
  MI_DlPushTail(&src, &items_[5]);
  list_.count = MI_DL_MAX;  // plus one would exceed the limit
  EXPECT_EQ(MI_DlConcat(&list_, &src), MI_FAIL);
  EXPECT_EQ(src.head, &items_[5].link);
  EXPECT_EQ(items_[1].link.next, nullptr);
  // MI_DL_MAX - 1 plus src's single node is exactly MI_DL_MAX, which is accepted.
  list_.count = MI_DL_MAX - 1;
  EXPECT_EQ(MI_DlConcat(&list_, &src), MI_DL_MAX);
  // The count is restored to the three nodes actually linked: 0, 1 and 5.
  list_.count = 3;
  // Onto itself the list would become cyclic; it is left as it was.
  EXPECT_EQ(MI_DlConcat(&list_, &list_), MI_FAIL);
  EXPECT_EQ(Keys(list_), (std::vector<int>{0, 1, 5}));
}

// The callback deletes each node it is handed. The walk must still reach all five nodes in order
// and return 5, leaving the list empty.
TEST_F(DlTest, WalkVisitsInOrderAndToleratesUnlinking) {
  Fill(5);
  struct Ctx {
    MI_Dl* list;
    std::vector<int> seen;
  } ctx{&list_, {}};
  // Unlink every visited node: the walk must carry on with its successor.
  EXPECT_EQ(MI_DlWalk(
                &list_,
                [](void* node, void* user) {
                  // The user pointer carries both the list to delete from and the keys seen so
                  // far.
                  auto* c = static_cast<Ctx*>(user);
                  c->seen.push_back(static_cast<Item*>(node)->key);
                  MI_DlDelete(c->list, node);
                },
                &ctx),
            5u);
  EXPECT_EQ(ctx.seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list_.count, 0u);
}

// Find scans from the head and returns the first node whose key compares equal. After Fill, item 3
// is rekeyed to 1, so two nodes match and item 1, nearer the head, must win.
TEST_F(DlTest, FindReturnsTheFirstMatch) {
  Fill(4);
  items_[3].key = 1;  // a second node with key 1
  int one = 1, absent = 7;
  EXPECT_EQ(MI_DlFind(&list_, &one, ItemKey, Ascending), &items_[1]);
  EXPECT_EQ(MI_DlFind(&list_, &absent, ItemKey, Ascending), nullptr);
  EXPECT_EQ(MI_DlFind(&list_, nullptr, ItemKey, Ascending), nullptr);
}

}  // namespace
