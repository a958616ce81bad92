// Timers: expiry order, restarting, stopping, due timers and clock helpers.
// Waits are generous; no test asserts how long anything took.
#include <gtest/gtest.h>

#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "power/putil.h"

namespace {

uint64_t NowUs() {
  uint64_t sec = 0, nsec = 0;
  EXPECT_EQ(pwalltime(&sec, &nsec), 0);
  return sec * 1000000 + nsec / 1000;
}

uint64_t ExpiryUs(const PTimer* t) { return t->sec * 1000000 + t->usec; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ptimer_mng_create(&mng_), 0);
    for (auto& t : timers_) ASSERT_EQ(ptimer_create(&t), 0);
  }
  void TearDown() override {
    for (auto* t : timers_) EXPECT_EQ(ptimer_delete(t), 0);
    EXPECT_EQ(ptimer_mng_delete(mng_), 0);
  }
  // Collects expiring timers' data (a name) until `n` expired or 10 s passed.
  std::string Drain(size_t n) {
    std::string order;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (order.size() < n && std::chrono::steady_clock::now() < deadline) {
      PTimer* t = nullptr;
      void* data = nullptr;
      int rc = ptimer_mng_getexpired(mng_, &t, &data, nullptr, nullptr);
      if (rc == 1) {
        EXPECT_EQ(t->manager, nullptr);
        EXPECT_EQ(t->data, data);
        order += *static_cast<const char*>(data);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return order;
  }
  MI_Dl* mng_ = nullptr;
  PTimer* timers_[5] = {};
  const char names_[5] = {'a', 'b', 'c', 'd', 'e'};
};

TEST_F(TimerTest, TimersFireInExpiryOrder) {
  const uint32_t ms[5] = {60, 20, 40, 0, 80};
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(ptimer_start(mng_, timers_[i], ms[i], const_cast<char*>(&names_[i])), 0);
  EXPECT_EQ(MI_DlCount(mng_), 5u);
  std::string listed;
  for (PTimer* t = static_cast<PTimer*>(MI_DlFirst(mng_)); t; t = t->next) {
    listed += *static_cast<const char*>(t->data);
    EXPECT_EQ(t->manager, mng_);
  }
  EXPECT_EQ(listed, "dbcae");
  EXPECT_EQ(Drain(5), "dbcae");
  EXPECT_EQ(MI_DlCount(mng_), 0u);
}

TEST_F(TimerTest, TimersStartedTenMillisecondsApartExpireInStartOrder) {
  ASSERT_EQ(ptimer_start(mng_, timers_[0], 30, const_cast<char*>(&names_[0])), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ptimer_start(mng_, timers_[1], 30, const_cast<char*>(&names_[1])), 0);
  EXPECT_EQ(Drain(2), "ab");
}

// A clock reading with at least `roomUs` left in its second, so that an
// expiry that far ahead lies in the same second.
struct Reading {
  uint64_t sec;
  uint64_t usec;
};
Reading ReadingWithRoom(uint64_t roomUs) {
  for (;;) {
    uint64_t sec = 0, nsec = 0;
    EXPECT_EQ(pwalltime(&sec, &nsec), 0);
    if (nsec / 1000 + roomUs < 1000000) return {sec, nsec / 1000};
    std::this_thread::sleep_for(std::chrono::microseconds(roomUs));
  }
}

TEST_F(TimerTest, DueWhenLessThanAMillisecondAhead) {
  // Alone in its manager, the timer's expiry can be set by hand.
  ASSERT_EQ(ptimer_start(mng_, timers_[0], 100000, const_cast<char*>(&names_[0])), 0);
  const Reading r = ReadingWithRoom(999);
  timers_[0]->sec = r.sec;
  timers_[0]->usec = r.usec + 999;
  // Any later reading is within 999 µs of it, or past it.
  PTimer* t = nullptr;
  void* data = nullptr;
  EXPECT_EQ(ptimer_mng_getexpired(mng_, &t, &data, nullptr, nullptr), 1);
  EXPECT_EQ(t, timers_[0]);
  EXPECT_EQ(data, &names_[0]);
  EXPECT_EQ(MI_DlCount(mng_), 0u);
}

TEST_F(TimerTest, NotDueAMillisecondOrMoreAhead) {
  // Set 1900 µs after one reading, the timer is judged against the reading
  // getexpired takes and hands out; one that came 900 µs or more later is
  // no test of the bound and the round is repeated.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool judged = false;
  while (!judged && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(ptimer_start(mng_, timers_[0], 100000, nullptr), 0);
    const Reading r = ReadingWithRoom(1900);
    timers_[0]->sec = r.sec;
    timers_[0]->usec = r.usec + 1900;
    PTimer* t = nullptr;
    uint64_t sec = 0, nsec = 0;
    const int rc = ptimer_mng_getexpired(mng_, &t, nullptr, &sec, &nsec);
    if (sec != r.sec || nsec / 1000 + 1000 > timers_[0]->usec) continue;
    EXPECT_EQ(rc, 0) << "due " << timers_[0]->usec - nsec / 1000 << " µs ahead";
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(MI_DlCount(mng_), 1u);
    judged = true;
  }
  EXPECT_TRUE(judged) << "no reading came within 900 µs of the timer being set";
}

// Timers with the same expiry: one started with the expiry of a timer that
// is first goes before it; one equal to a timer further on goes after it.
// Both leave, one by one, in list order.
TEST_F(TimerTest, EqualExpiryTimes) {
  struct Case {
    const char* name;
    bool neighbours;   // an earlier and a later timer around the pair
    const char* order;
  } cases[] = {
      {"equal to the first", false, "ba"},
      {"equal to one in the middle", true, "dabe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (PTimer* t : timers_) ptimer_stop(t);
    if (c.neighbours) {
      ASSERT_EQ(ptimer_start(mng_, timers_[3], 0, const_cast<char*>(&names_[3])), 0);
      timers_[3]->sec = 0;  // alone: the earliest possible expiry, in order
      timers_[3]->usec = 0;
      ASSERT_EQ(ptimer_start(mng_, timers_[4], 100000, const_cast<char*>(&names_[4])), 0);
    }
    // The clock is read in microseconds: two starts in a row mostly share one.
    bool equal = false;
    for (int attempt = 0; attempt < 100000 && !equal; ++attempt) {
      ptimer_start(mng_, timers_[0], 0, const_cast<char*>(&names_[0]));
      ptimer_start(mng_, timers_[1], 0, const_cast<char*>(&names_[1]));
      equal = timers_[0]->sec == timers_[1]->sec && timers_[0]->usec == timers_[1]->usec;
    }
    if (!equal) GTEST_SKIP() << "no two starts read the same microsecond";
    std::string listed;
    for (PTimer* t = static_cast<PTimer*>(MI_DlFirst(mng_)); t; t = t->next)
      listed += *static_cast<const char*>(t->data);
    EXPECT_EQ(listed, c.order);
    // The later neighbour is not due for 100 s.
    const size_t due = strlen(c.order) - (c.neighbours ? 1 : 0);
    EXPECT_EQ(Drain(due), std::string(c.order, due));
  }
}

TEST_F(TimerTest, ExpiryIsNowPlusTheDelayNormalised) {
  for (uint32_t ms : {0u, 1u, 999u, 1000u, 1500u, 123456u}) {
    SCOPED_TRACE(ms);
    uint64_t before = NowUs();
    ASSERT_EQ(ptimer_start(mng_, timers_[0], ms, nullptr), 0);
    uint64_t after = NowUs();
    EXPECT_LT(timers_[0]->usec, 1000000u);
    EXPECT_GE(ExpiryUs(timers_[0]), before + ms * 1000ull);
    EXPECT_LE(ExpiryUs(timers_[0]), after + ms * 1000ull);
  }
  EXPECT_EQ(MI_DlCount(mng_), 1u) << "restarting must not add the timer twice";
}

TEST_F(TimerTest, RestartStopAndMoveBetweenManagers) {
  ptimer_start(mng_, timers_[0], 100000, nullptr);
  ptimer_start(mng_, timers_[1], 200000, nullptr);
  ptimer_start(mng_, timers_[0], 300000, nullptr);  // restart: now last
  EXPECT_EQ(MI_DlFirst(mng_), timers_[1]);
  EXPECT_EQ(MI_DlLast(mng_), timers_[0]);
  EXPECT_EQ(MI_DlCount(mng_), 2u);

  EXPECT_EQ(ptimer_mng_delete(mng_), -1) << "manager still holds timers";

  MI_Dl* other = nullptr;
  ASSERT_EQ(ptimer_mng_create(&other), 0);
  ptimer_start(other, timers_[1], 100, nullptr);
  EXPECT_EQ(MI_DlCount(mng_), 1u);
  EXPECT_EQ(timers_[1]->manager, other);

  EXPECT_EQ(ptimer_stop(timers_[1]), 0);
  EXPECT_EQ(timers_[1]->manager, nullptr);
  EXPECT_EQ(ptimer_stop(timers_[1]), 0);  // already stopped
  EXPECT_EQ(MI_DlCount(other), 0u);
  EXPECT_EQ(ptimer_mng_delete(other), 0);
  // timers_[0] is still in mng_: deleting it in TearDown must unlink it.
}

TEST_F(TimerTest, NextDurationAndNotYetDue) {
  uint64_t ms = 77;
  EXPECT_EQ(ptimer_mng_getnextduration(mng_, &ms), 1);
  EXPECT_EQ(ms, 0u);

  ptimer_start(mng_, timers_[0], 100000, nullptr);
  EXPECT_EQ(ptimer_mng_getnextduration(mng_, &ms), 0);
  EXPECT_GT(ms, 0u);
  EXPECT_LE(ms, 100000u);

  PTimer* t = timers_[4];
  void* data = &ms;
  uint64_t sec = 0, nsec = 0;
  EXPECT_EQ(ptimer_mng_getexpired(mng_, &t, &data, &sec, &nsec), 0);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_GT(sec + nsec, 0u) << "the clock reading is handed out";

  ptimer_start(mng_, timers_[1], 0, nullptr);
  EXPECT_EQ(ptimer_mng_getnextduration(mng_, &ms), 0);
  EXPECT_EQ(ms, 0u);
}

TEST_F(TimerTest, GetExpiredOnEmptyManagerClearsOutputs) {
  PTimer* t = timers_[0];
  int x = 0;
  void* data = &x;
  uint64_t sec = 5, nsec = 5;
  EXPECT_EQ(ptimer_mng_getexpired(mng_, &t, &data, &sec, &nsec), 0);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(sec, 0u);
  EXPECT_EQ(nsec, 0u);
}

TEST_F(TimerTest, NullArguments) {
  uint64_t ms = 0, sec = 0;
  PTimer* t = nullptr;
  EXPECT_EQ(ptimer_mng_create(nullptr), -1);
  EXPECT_EQ(ptimer_mng_delete(nullptr), -1);
  EXPECT_EQ(ptimer_create(nullptr), -1);
  EXPECT_EQ(ptimer_start(nullptr, timers_[0], 10, nullptr), -1);
  EXPECT_EQ(ptimer_start(mng_, nullptr, 10, nullptr), -1);
  EXPECT_EQ(ptimer_stop(nullptr), -1);
  EXPECT_EQ(ptimer_delete(nullptr), -1);
  EXPECT_EQ(ptimer_mng_getnextduration(nullptr, &ms), -1);
  EXPECT_EQ(ptimer_mng_getnextduration(mng_, nullptr), -1);
  EXPECT_EQ(ptimer_mng_getexpired(nullptr, &t, nullptr, nullptr, nullptr), -1);
  // A due timer must not be removed when it cannot be handed out.
  ptimer_start(mng_, timers_[0], 0, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ptimer_mng_getexpired(mng_, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(MI_DlCount(mng_), 1u);
  EXPECT_EQ(ptimer_util_walltimepass_ms(0, 0, nullptr), -1);
  EXPECT_EQ(pwalltime(nullptr, &sec), -1);
  EXPECT_EQ(pwalltime(&sec, nullptr), -1);
  EXPECT_EQ(MI_DlCount(mng_), 1u);
}

TEST(Clock, WallTimePassed) {
  uint64_t sec = 0, nsec = 0, ms = 99;
  ASSERT_EQ(pwalltime(&sec, &nsec), 0);
  EXPECT_LT(nsec, 1000000000u);

  EXPECT_EQ(ptimer_util_walltimepass_ms(sec + 100, nsec, &ms), 0);
  EXPECT_EQ(ms, 0u) << "a time in the future has not passed";

  ASSERT_GE(sec, 2u);
  EXPECT_EQ(ptimer_util_walltimepass_ms(sec - 2, nsec, &ms), 0);
  EXPECT_GE(ms, 2000u);

  EXPECT_EQ(ptimer_util_walltimepass_ms(sec - 2, 999999999, &ms), 0);
  EXPECT_GE(ms, 1000u);

  ms = 99;
  EXPECT_EQ(ptimer_util_walltimepass_ms(sec - 2, 5000000000u, &ms), -1)
      << "nanoseconds beyond a second";
  EXPECT_EQ(ms, 0u);
}

TEST(Memory, AllocationIsZeroFilled) {
  auto* p = static_cast<unsigned char*>(pmalloc(256));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], 0) << i;
  pfree(p);
  pfree(nullptr);
}

}  // namespace
