// pmutex: lock, trylock and destroy, across threads.
#include <gtest/gtest.h>

#include <thread>

#include "power/putil.h"

namespace {

// Create must precede init. TearDown expects destroy to succeed, so every test has to leave the
// mutex unlocked.
class MutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pmutex_create(&m_), 0);
    ASSERT_EQ(pmutex_init(m_), 0);
  }
  void TearDown() override { EXPECT_EQ(pmutex_destroy(m_), 0); }
  PMutex* m_ = nullptr;
};

TEST_F(MutexTest, TrylockTakesAFreeMutexThenReportsBusy) {
  EXPECT_EQ(pmutex_trylock(m_), 0);
  // A second trylock from the owning thread reports busy (1), so the mutex is not re-entrant.
  EXPECT_EQ(pmutex_trylock(m_), 1);
  int other = -2;
  std::thread([&] { other = pmutex_trylock(m_); }).join();
  EXPECT_EQ(other, 1);
  EXPECT_EQ(pmutex_unlock(m_), 0);
  std::thread([&] {
    other = pmutex_trylock(m_);
    // Unlocking only after a successful trylock leaves the mutex free for TearDown.
    if (other == 0) pmutex_unlock(m_);
  }).join();
  EXPECT_EQ(other, 0);
}

TEST_F(MutexTest, LockSerialisesThreads) {
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(pmutex_lock(m_), 0);
      ++counter;
      ASSERT_EQ(pmutex_unlock(m_), 0);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  // The total reaches 40000, twice 20000, only if no two increments overlapped.
  EXPECT_EQ(counter, 40000);
}

#if !defined(__SANITIZE_THREAD__)
// (Under TSan destroying a held mutex is itself reported.)
TEST_F(MutexTest, HeldMutexIsNotFreed) {
  ASSERT_EQ(pmutex_lock(m_), 0);
  // Destroy refuses a held mutex with -1. The unlock then lets TearDown destroy it.
  EXPECT_EQ(pmutex_destroy(m_), -1);
  EXPECT_EQ(pmutex_unlock(m_), 0);
}
#endif

TEST(Mutex, NullArguments) {
  EXPECT_EQ(pmutex_create(nullptr), -1);
  EXPECT_EQ(pmutex_init(nullptr), -1);
  EXPECT_EQ(pmutex_lock(nullptr), -1);
  EXPECT_EQ(pmutex_trylock(nullptr), -1);
  EXPECT_EQ(pmutex_unlock(nullptr), -1);
  EXPECT_EQ(pmutex_destroy(nullptr), -1);
}

}  // namespace
