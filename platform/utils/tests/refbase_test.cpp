/*
 * Tests RefBase, wp and LightRefBase through sp, mostly with Probe objects whose hooks and
 * destructor bump counters in an Events record that each test reads back. The tests cover
 * destruction happening exactly once, onFirstRef firing once, promotion before and after
 * destruction, weak lifetime, objects never held strongly, and reassignment through an object that
 * owns the next pointer. Threaded tests race copies, promotes and the last release. A death test
 * checks that a decStrong with no matching incStrong aborts.
 */
#include <utils/RefBase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace android {
namespace {

// What happened to the probes of one test.
struct Events {
  std::atomic<int> firstRefs{0};
  std::atomic<int> lastStrongRefs{0};
  std::atomic<int> lastWeakRefs{0};
  std::atomic<int> destroyed{0};
};

class Probe : public RefBase {
 public:
  explicit Probe(Events* events, bool weakLifetime = false) : mEvents(events) {
    // Set in the constructor, before any reference exists, so the object goes with its last weak
    // reference instead of its last strong one.
    if (weakLifetime) extendObjectLifetime(OBJECT_LIFETIME_WEAK);
  }
  ~Probe() override { mEvents->destroyed++; }
  int value = 7;

 protected:
  void onFirstRef() override { mEvents->firstRefs++; }
  void onLastStrongRef(const void*) override { mEvents->lastStrongRefs++; }
  void onLastWeakRef(const void*) override { mEvents->lastWeakRefs++; }

 private:
  Events* mEvents;
};

// Lets ConversionsAndComparisons convert sp<Derived> to sp<Probe> and wp<Probe>.
class Derived : public Probe {
 public:
  using Probe::Probe;
};

class RefBaseTest : public ::testing::Test {
 protected:
  Events ev;
};

TEST_F(RefBaseTest, LastStrongReferenceDestroysOnce) {
  sp<Probe> a = new Probe(&ev);
  sp<Probe> b = a;
  sp<Probe> c(std::move(b));
  // The move leaves b empty and takes no reference, so the count is 2: a and c.
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(a->getStrongCount(), 2);
  a.clear();
  EXPECT_EQ(ev.destroyed, 0);
  c.clear();
  EXPECT_EQ(ev.destroyed, 1);
  EXPECT_EQ(ev.firstRefs, 1);
  EXPECT_EQ(ev.lastStrongRefs, 1);
}

TEST_F(RefBaseTest, OnFirstRefOnlyForTheFirstStrongReference) {
  sp<Probe> a = new Probe(&ev);
  wp<Probe> w = a;
  // Each promote raises the strong count from 1 and drops it back to 1, never to 0, so
  // onLastStrongRef never fires and onFirstRef stays at 1.
  for (int i = 0; i < 3; ++i) {
    sp<Probe> p = w.promote();
    sp<Probe> copy = p;
  }
  EXPECT_EQ(ev.firstRefs, 1);
  EXPECT_EQ(ev.lastStrongRefs, 0);
}

TEST_F(RefBaseTest, PromoteWhileAliveAddsAStrongReference) {
  sp<Probe> a = new Probe(&ev);
  wp<Probe> w(a);
  sp<Probe> p = w.promote();
  ASSERT_EQ(p, a);
  EXPECT_EQ(p->getStrongCount(), 2);
  a.clear();
  EXPECT_EQ(ev.destroyed, 0);
  EXPECT_EQ(p->value, 7);
}

TEST_F(RefBaseTest, WeakReferenceOutlivesTheObject) {
  wp<Probe> w;
  {
    sp<Probe> a = new Probe(&ev);
    w = a;
  }
  EXPECT_EQ(ev.destroyed, 1);
  // Only w still holds the count block, hence a weak count of 1 after destruction.
  EXPECT_EQ(w.promote(), nullptr);
  // The count block is still there for the weak reference (ASan would see a
  // freed block here).
  EXPECT_EQ(w.get_refs()->getWeakCount(), 1);
  wp<Probe> copy = w;
  EXPECT_EQ(w.get_refs()->getWeakCount(), 2);
  EXPECT_EQ(copy.promote(), nullptr);
}

TEST_F(RefBaseTest, WeakReferenceAloneDoesNotDestroyAnObjectNeverHeldStrongly) {
  Probe* raw = new Probe(&ev);
  { wp<Probe> w(raw); }
  EXPECT_EQ(ev.destroyed, 0);
  sp<Probe> s(raw);
  EXPECT_EQ(ev.firstRefs, 1);
  s.clear();
  EXPECT_EQ(ev.destroyed, 1);
}

TEST_F(RefBaseTest, PromotingAnObjectNeverHeldStronglyIsItsFirstReference) {
  Probe* raw = new Probe(&ev);
  wp<Probe> w(raw);
  // The promote takes the first strong reference and fires onFirstRef; the second promote finds a
  // count of 1.
  sp<Probe> p = w.promote();
  ASSERT_EQ(p.get(), raw);
  EXPECT_EQ(ev.firstRefs, 1);
  sp<Probe> again = w.promote();
  EXPECT_EQ(ev.firstRefs, 1);
  p.clear();
  again.clear();
  EXPECT_EQ(ev.destroyed, 1);
}

TEST_F(RefBaseTest, DeletingAnObjectNeverHeldStronglyDisarmsItsWeakReferences) {
  Probe* raw = new Probe(&ev);
  wp<Probe> w(raw);
  // The object was never strongly referenced, so the caller may delete it, after which w promotes
  // to nothing.
  delete raw;
  EXPECT_EQ(w.promote(), nullptr);
  w.clear();  // frees the count block (LeakSanitizer checks this)
}

TEST_F(RefBaseTest, WeakLifetimeKeepsTheObjectUntilTheLastWeakReference) {
  wp<Probe> w;
  {
    sp<Probe> a = new Probe(&ev, /*weakLifetime=*/true);
    w = a;
  }
  EXPECT_EQ(ev.lastStrongRefs, 1);
  EXPECT_EQ(ev.destroyed, 0);
  // The strong count is 0, yet weak lifetime lets promote revive the object.
  sp<Probe> again = w.promote();
  ASSERT_NE(again, nullptr);
  again.clear();
  EXPECT_EQ(ev.destroyed, 0);
  // w is the last weak reference: clearing it runs onLastWeakRef, then the destructor.
  w.clear();
  EXPECT_EQ(ev.lastWeakRefs, 1);
  EXPECT_EQ(ev.destroyed, 1);
}

// head = head->next releases the old head, which alone holds the new one.
struct Node : public RefBase {
  sp<Node> next;
};

TEST_F(RefBaseTest, AssigningAPointerHeldOnlyByTheOldObjectIsSafe) {
  sp<Node> head = new Node();
  head->next = new Node();
  head->next->next = new Node();
  // The new value lives only in the old head's next. After two steps head is the third node, whose
  // next is null.
  head = head->next;
  head = head->next;
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->next, nullptr);
  sp<Node>& alias = head;
  head = alias;  // self-assignment keeps the object
  EXPECT_EQ(head->getStrongCount(), 1);
}

TEST_F(RefBaseTest, ConversionsAndComparisons) {
  Derived* raw = new Derived(&ev);
  sp<Derived> d = raw;
  sp<Probe> base = d;
  wp<Probe> w = d;
  EXPECT_TRUE(base == d);
  EXPECT_TRUE(base == raw);
  EXPECT_TRUE(w == base);
  EXPECT_TRUE(base != nullptr);
  EXPECT_FALSE(sp<Probe>() != nullptr);
  EXPECT_EQ(w.promote().get(), raw);
  sp<Probe> moved = std::move(d);
  EXPECT_EQ(d, nullptr);
  // moved and base each hold a reference; the sp returned by promote() above is already released.
  EXPECT_EQ(raw->getStrongCount(), 2);
}

TEST_F(RefBaseTest, ConcurrentCopiesAndPromotesDestroyExactlyOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  sp<Probe> obj = new Probe(&ev);
  wp<Probe> w = obj;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own strong and weak reference. They are gone once the thread ends, so
    // obj is left alone at count 1.
    threads.emplace_back([obj, w] {
      for (int i = 0; i < kRounds; ++i) {
        sp<Probe> copy = obj;
        sp<Probe> promoted = w.promote();
        wp<Probe> weakCopy = w;
        EXPECT_EQ(promoted, copy);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(obj->getStrongCount(), 1);
  obj.clear();
  EXPECT_EQ(ev.destroyed, 1);
}

TEST_F(RefBaseTest, PromoteRacingTheLastReleaseNeverRevives) {
  constexpr int kObjects = 300;
  for (int n = 0; n < kObjects; ++n) {
    sp<Probe> obj = new Probe(&ev);
    wp<Probe> w = obj;
    std::atomic<bool> go{false};
    // The spin lines promotes up with obj.clear(): each one either gets a live object (value 7) or
    // an empty sp, which ends the loop.
    std::thread promoter([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 50; ++i) {
        sp<Probe> p = w.promote();
        if (p == nullptr) break;
        EXPECT_EQ(p->value, 7);
      }
    });
    go = true;
    obj.clear();
    promoter.join();
    EXPECT_EQ(w.promote(), nullptr);
  }
  EXPECT_EQ(ev.destroyed, kObjects);
  // No promote counted as a first reference, so none revived a dead object.
  EXPECT_EQ(ev.firstRefs, kObjects);
}

class Light : public LightRefBase<Light> {
 public:
  explicit Light(int* destroyed) : mDestroyed(destroyed) {}
  // There is no virtual destructor; LightRefBase deletes through Light*.
  ~Light() { ++*mDestroyed; }

 private:
  int* mDestroyed;
};

TEST(LightRefBaseTest, LastStrongReferenceDeletes) {
  int destroyed = 0;
  sp<Light> a = new Light(&destroyed);
  sp<Light> b = a;
  EXPECT_EQ(a->getStrongCount(), 2);
  a.clear();
  EXPECT_EQ(destroyed, 0);
  b.clear();
  EXPECT_EQ(destroyed, 1);
}

TEST(RefBaseDeathTest, ReleasingAReferenceNeverTakenAborts) {
  Events ev;
  // p is on the stack and never referenced, so this decStrong has no incStrong to match.
  Probe p(&ev);
  EXPECT_DEATH(p.decStrong(nullptr), "decStrong\\(\\) called on .* too many times");
}

}  // namespace
}  // namespace android
