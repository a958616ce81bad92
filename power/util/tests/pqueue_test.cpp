// MI_PQ: ascending priority, first in first out within a priority.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "power/putil.h"

namespace {

// prio is read through JobPrio as the priority, and name records pop order.
struct Job {
  MI_PQNode link;
  int prio;
  char name;
};

int JobPrio(const void* node) { return static_cast<const Job*>(node)->prio; }

// Pushes jobs named 'a', 'b', ... with the given priorities and pops them all.
std::string PushThenPop(const std::vector<int>& prios) {
  // After draining, every popped job must have null next and sameNext, and the queue must report
  // count 0 with null head and tail.
  MI_PQ queue;
  MI_PQInit(&queue, JobPrio);
  std::vector<Job> jobs(prios.size());
  for (size_t i = 0; i < prios.size(); ++i) {
    jobs[i].prio = prios[i];
    jobs[i].name = char('a' + i);
    EXPECT_EQ(MI_PQPushTail(&queue, &jobs[i]), uint32_t(i + 1));
  }
  std::string order;
  while (Job* j = static_cast<Job*>(MI_PQPopHead(&queue))) {
    order += j->name;
    EXPECT_EQ(j->link.next, nullptr);
    EXPECT_EQ(j->link.sameNext, nullptr);
  }
  EXPECT_EQ(MI_PQCount(&queue), 0u);
  EXPECT_EQ(queue.head, nullptr);
  EXPECT_EQ(queue.tail, nullptr);
  return order;
}

// Lower values pop first, and equal values pop in push order. For {2, 1, 2, 1, 3, 1}, the
// priority-1 jobs b, d, f go first, then the priority-2 jobs a, c, then e: "bdface".
TEST(PQ, PopsByPriorityThenArrival) {
  struct {
    std::vector<int> prios;
    const char* order;
  } cases[] = {
      {{}, ""},
      {{5, 3, 5}, "bac"},
      {{1, 2, 3}, "abc"},
      {{3, 2, 1}, "cba"},
      {{7, 7, 7, 7}, "abcd"},
      {{2, 1, 2, 1, 3, 1}, "bdface"},
      {{-1, 0, -1, 5, 0}, "acbed"},
  };
  for (const auto& c : cases) EXPECT_EQ(PushThenPop(c.prios), c.order);
}

// Popping a group's first job promotes the next job of that priority, and later pushes join the
// end of their group. Priority 1 gives e, 4 gives b, d and 9 gives c, f, so the order is "ebdcf".
TEST(PQ, InterleavedPushAndPopKeepGroupsIntact) {
  MI_PQ queue;
  MI_PQInit(&queue, JobPrio);
  Job jobs[6] = {{{}, 4, 'a'}, {{}, 4, 'b'}, {{}, 9, 'c'}, {{}, 4, 'd'}, {{}, 1, 'e'}, {{}, 9, 'f'}};
  MI_PQPushTail(&queue, &jobs[0]);
  MI_PQPushTail(&queue, &jobs[1]);
  MI_PQPushTail(&queue, &jobs[2]);
  EXPECT_EQ(MI_PQPopHead(&queue), &jobs[0]);  // 'b' now leads its group
  MI_PQPushTail(&queue, &jobs[3]);            // joins behind 'b'
  MI_PQPushTail(&queue, &jobs[4]);            // new first group
  MI_PQPushTail(&queue, &jobs[5]);            // joins behind 'c'
  std::string order;
  while (Job* j = static_cast<Job*>(MI_PQPopHead(&queue))) order += j->name;
  EXPECT_EQ(order, "ebdcf");
}

// Init with a null priority function leaves prio null, so a later push fails. A count forced to
// MI_DL_FULL refuses a push without linking the job.
TEST(PQ, NullArgumentsAndFullQueue) {
  MI_PQ queue{};
  Job job{};
  MI_PQInit(nullptr, JobPrio);
  MI_PQInit(&queue, nullptr);
  EXPECT_EQ(queue.prio, nullptr);
  EXPECT_EQ(MI_PQPushTail(&queue, &job), MI_FAIL);  // no priority function
  MI_PQInit(&queue, JobPrio);
  EXPECT_EQ(MI_PQPushTail(nullptr, &job), MI_FAIL);
  EXPECT_EQ(MI_PQPushTail(&queue, nullptr), MI_FAIL);
  EXPECT_EQ(MI_PQPopHead(nullptr), nullptr);
  EXPECT_EQ(MI_PQPopHead(&queue), nullptr);
  EXPECT_EQ(MI_PQCount(nullptr), MI_FAIL);
  queue.count = MI_DL_FULL;
  EXPECT_EQ(MI_PQPushTail(&queue, &job), MI_FAIL);
  EXPECT_EQ(queue.head, nullptr);
}

}  // namespace
