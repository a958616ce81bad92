#include <utils/Thread.h>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <thread>

#include <utils/Condition.h>
#include <utils/Mutex.h>

namespace android {
namespace {

// Shared between a test and its worker; outlives the worker object.
struct Board {
  Mutex lock;
  Condition changed;
  int loops = 0;
  int loopLimit = -1;      // threadLoop returns false after this many; -1: never
  bool gateOpen = true;    // threadLoop waits for it before returning
  bool destroyed = false;
  bool sawExitPending = false;
  status_t readyStatus = NO_ERROR;
  status_t selfWaitResult = OK;
  bool waitForSelf = false;
  pid_t tid = -1;
  std::string name;

  // Waits until pred() holds; no timeout, the test runner's one applies.
  template <typename Pred>
  void await(Pred pred) {
    Mutex::Autolock _l(lock);
    while (!pred()) changed.wait(lock);
  }
};

class Worker : public Thread {
 public:
  explicit Worker(Board* board) : mBoard(board) {}
  ~Worker() override {
    Mutex::Autolock _l(mBoard->lock);
    mBoard->destroyed = true;
    mBoard->changed.broadcast();
  }

 private:
  status_t readyToRun() override {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    Mutex::Autolock _l(mBoard->lock);
    mBoard->name = name;
    mBoard->tid = gettid();
    return mBoard->readyStatus;
  }

  bool threadLoop() override {
    bool waitForSelf;
    {
      Mutex::Autolock _l(mBoard->lock);
      waitForSelf = mBoard->waitForSelf;
    }
    status_t selfWait = waitForSelf ? requestExitAndWait() : OK;
    bool pending = exitPending();
    Mutex::Autolock _l(mBoard->lock);
    mBoard->selfWaitResult = selfWait;
    mBoard->sawExitPending = mBoard->sawExitPending || pending;
    ++mBoard->loops;
    mBoard->changed.broadcast();
    while (!mBoard->gateOpen) mBoard->changed.wait(mBoard->lock);
    return mBoard->loopLimit < 0 || mBoard->loops < mBoard->loopLimit;
  }

  Board* mBoard;
};

class ThreadTest : public ::testing::Test {
 protected:
  // After join() the thread still drops its own reference, so the worker may
  // be destroyed a little later, on its thread: the board must outlive that.
  void TearDown() override {
    if (created) board.await([&] { return board.destroyed; });
  }
  sp<Worker> makeWorker() {
    created = true;
    return new Worker(&board);
  }
  void setGate(bool open) {
    Mutex::Autolock _l(board.lock);
    board.gateOpen = open;
    board.changed.broadcast();
  }
  int loops() {
    Mutex::Autolock _l(board.lock);
    return board.loops;
  }

  Board board;
  bool created = false;
};

TEST_F(ThreadTest, ThreadLoopReturningFalseEndsTheThread) {
  board.loopLimit = 3;
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  EXPECT_EQ(w->join(), NO_ERROR);
  EXPECT_EQ(loops(), 3);
  EXPECT_FALSE(w->isRunning());
  EXPECT_EQ(w->getTid(), -1);
}

TEST_F(ThreadTest, ReadyToRunFailureStopsBeforeTheFirstLoop) {
  board.readyStatus = NO_INIT;
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  EXPECT_EQ(w->join(), NO_INIT);
  EXPECT_EQ(loops(), 0);
  EXPECT_FALSE(w->isRunning());
}

TEST_F(ThreadTest, RequestExitAndWaitFromAnotherThread) {
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  board.await([&] { return board.loops >= 2; });
  status_t result = UNKNOWN_ERROR;
  std::thread stopper([&] { result = w->requestExitAndWait(); });
  stopper.join();
  EXPECT_EQ(result, NO_ERROR);
  EXPECT_FALSE(w->isRunning());
}

TEST_F(ThreadTest, ExitRequestIsSeenInsideThreadLoop) {
  setGate(false);
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  board.await([&] { return board.loops == 1; });
  w->requestExit();
  setGate(true);
  EXPECT_EQ(w->join(), NO_ERROR);
  // The loop that was running finished; no further loop started.
  EXPECT_EQ(loops(), 1);
}

TEST_F(ThreadTest, WaitingForItselfFromItsOwnThreadWouldBlock) {
  board.waitForSelf = true;
  board.loopLimit = 1;
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  EXPECT_EQ(w->join(), NO_ERROR);
  EXPECT_EQ(board.selfWaitResult, WOULD_BLOCK);
}

TEST_F(ThreadTest, RunningThreadKeepsItsObjectAlive) {
  setGate(false);
  board.loopLimit = 1;
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  board.await([&] { return board.loops == 1; });
  w.clear();
  {
    Mutex::Autolock _l(board.lock);
    EXPECT_FALSE(board.destroyed);
  }
  setGate(true);
  board.await([&] { return board.destroyed; });
}

TEST_F(ThreadTest, DroppingTheLastOutsideReferenceEndsALoopingThread) {
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  board.await([&] { return board.loops >= 1; });
  w.clear();
  // Between two loops the thread holds only a weak reference.
  board.await([&] { return board.destroyed; });
}

TEST_F(ThreadTest, RunWhileRunningIsRefusedAndAnEndedThreadCanRunAgain) {
  setGate(false);
  board.loopLimit = 1;
  sp<Worker> w = makeWorker();
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  EXPECT_EQ(w->run("worker"), INVALID_OPERATION);
  setGate(true);
  EXPECT_EQ(w->join(), NO_ERROR);

  board.loopLimit = 2;
  ASSERT_EQ(w->run("worker"), NO_ERROR);
  EXPECT_EQ(w->join(), NO_ERROR);
  EXPECT_EQ(loops(), 2);
}

TEST_F(ThreadTest, NameIsCutToFifteenCharactersAndTidIsTheThreads) {
  setGate(false);
  sp<Worker> w = makeWorker();
  EXPECT_EQ(w->getTid(), -1);
  ASSERT_EQ(w->run("PQServiceHALWorker", PRIORITY_DISPLAY, 256 * 1024), NO_ERROR);
  pid_t tid = w->getTid();
  board.await([&] { return board.loops == 1; });
  {
    Mutex::Autolock _l(board.lock);
    EXPECT_EQ(board.name, "PQServiceHALWor");
    EXPECT_EQ(board.tid, tid);
  }
  EXPECT_NE(tid, gettid());
  setGate(true);
  EXPECT_EQ(w->requestExitAndWait(), NO_ERROR);
}

// A service object like a HIDL implementation: an interface over a virtual
// RefBase, shared with Thread, whose constructor may start the thread.
class Iface : public virtual RefBase {
 public:
  virtual int answer() const = 0;
};

class Svc : public Iface, public Thread {
 public:
  Svc(Board* board, bool runInConstructor) : mBoard(board) {
    if (runInConstructor) mRunResult = run("PQServiceHAL", -4, 0);
    mAnswer = 42;  // set after run(): the thread must not race with it
  }
  ~Svc() override {
    Mutex::Autolock _l(mBoard->lock);
    mBoard->destroyed = true;
    mBoard->changed.broadcast();
  }
  int answer() const override { return mAnswer; }
  status_t runResult() const { return mRunResult; }

 private:
  bool threadLoop() override {
    Mutex::Autolock _l(mBoard->lock);
    EXPECT_EQ(mAnswer, 42);
    ++mBoard->loops;
    mBoard->changed.broadcast();
    return mBoard->loops < mBoard->loopLimit;
  }

  Board* mBoard;
  status_t mRunResult = NO_ERROR;
  int mAnswer = 0;
};

// How the creator takes its first strong reference to a new object.
enum class FirstRef { kSp, kPromote, kSpOnAnotherThread };

sp<Svc> takeFirstRef(Svc* raw, FirstRef how) {
  sp<Svc> s;
  switch (how) {
    case FirstRef::kSp:
      s = raw;
      break;
    case FirstRef::kPromote: {
      wp<Svc> w(raw);
      s = w.promote();
      break;
    }
    case FirstRef::kSpOnAnotherThread:
      std::thread([&] { s = raw; }).join();
      break;
  }
  return s;
}

struct StartCase {
  const char* name;
  bool runInConstructor;  // false: run() once an sp exists
  int loopLimit;          // 1: threadLoop returns false at once
  FirstRef firstRef;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ThreadStartTest : public ThreadTest, public ::testing::WithParamInterface<StartCase> {};

// The creator holds only a raw pointer for a while after new (as a HIDL
// runtime does before it wraps the result of HIDL_FETCH_* in sp<>). A thread
// that ended meanwhile must not have destroyed the object.
TEST_P(ThreadStartTest, ObjectOutlivesItsThreadAndGoesWithTheLastReference) {
  const StartCase& c = GetParam();
  board.loopLimit = c.loopLimit;
  created = true;
  Svc* raw = new Svc(&board, c.runInConstructor);
  sp<Svc> s;
  if (c.runInConstructor) {
    EXPECT_EQ(raw->runResult(), NO_ERROR);
    EXPECT_TRUE(raw->isRunning());
    EXPECT_EQ(raw->getTid(), -1);  // pending: answered at once
    EXPECT_EQ(raw->run("again"), INVALID_OPERATION);
    usleep(50 * 1000);
    EXPECT_EQ(loops(), 0);
    s = takeFirstRef(raw, c.firstRef);
  } else {
    s = takeFirstRef(raw, c.firstRef);
    ASSERT_EQ(s->run("PQServiceHAL", -4, 0), NO_ERROR);
  }
  ASSERT_EQ(s.get(), raw);
  EXPECT_EQ(s->join(), NO_ERROR);
  EXPECT_EQ(loops(), c.loopLimit);
  EXPECT_EQ(s->answer(), 42);
  {
    Mutex::Autolock _l(board.lock);
    EXPECT_FALSE(board.destroyed);
  }
  s.clear();
  board.await([&] { return board.destroyed; });
}

INSTANTIATE_TEST_SUITE_P(
    StartedFromConstructorOrLater, ThreadStartTest,
    ::testing::Values(StartCase{"EndsAtOnce", true, 1, FirstRef::kSp},
                      StartCase{"SeveralLoops", true, 4, FirstRef::kSp},
                      StartCase{"FirstRefByPromote", true, 1, FirstRef::kPromote},
                      StartCase{"FirstRefOnAnotherThread", true, 1, FirstRef::kSpOnAnotherThread},
                      StartCase{"RunAfterSp", false, 1, FirstRef::kSp},
                      StartCase{"RunAfterSpSeveralLoops", false, 4, FirstRef::kSp}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(ThreadTest, ObjectNeverStronglyReferencedNeverStartsItsThread) {
  board.loopLimit = 1;
  created = true;
  Svc* raw = new Svc(&board, /*runInConstructor=*/true);
  usleep(20 * 1000);
  delete raw;  // the creator's to delete; LeakSanitizer checks the pending start
  EXPECT_EQ(loops(), 0);
}

TEST_F(ThreadTest, ExitRequestedBeforeTheFirstReferenceCancelsThePendingStart) {
  board.loopLimit = 1;
  created = true;
  Svc* raw = new Svc(&board, /*runInConstructor=*/true);
  EXPECT_EQ(raw->requestExitAndWait(), NO_ERROR);
  EXPECT_FALSE(raw->isRunning());
  sp<Svc> s = raw;
  EXPECT_EQ(s->getTid(), -1);
  // A started thread would hold the object through its first threadLoop, so
  // destruction here, on this thread, with no loop run, shows none started.
  s.clear();
  {
    Mutex::Autolock _l(board.lock);
    EXPECT_TRUE(board.destroyed);
  }
  EXPECT_EQ(loops(), 0);
}

}  // namespace
}  // namespace android
