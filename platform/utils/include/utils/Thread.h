// android::Thread: a reference-counted object that runs threadLoop() on a
// thread of its own until threadLoop returns false or an exit is requested.
//
// While it runs, the thread holds a strong reference to the object, taken by
// run(); between two threadLoop calls it keeps only a weak one, so dropping the
// last outside reference lets the thread end and the object go.
//
// run() on an object that has never had a strong reference (a subclass
// constructor starting its own thread, before its creator wraps it in sp<>)
// records the start and creates the thread when the first strong reference is
// taken (onFirstRef). Otherwise the thread's reference would be the first one,
// and a threadLoop that ends at once would destroy the object under its
// creator. Until then the start is pending: isRunning() is true, a second run()
// is refused, getTid() answers -1. An object that is never strongly referenced
// never starts its thread and is its creator's to delete.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <memory>

#include <utils/Condition.h>
#include <utils/Errors.h>
#include <utils/Mutex.h>
#include <utils/RefBase.h>
#include <utils/ThreadDefs.h>

namespace android {

class Thread : virtual public RefBase {
 public:
  // canCallJava has no meaning on this platform and is ignored.
  explicit Thread(bool canCallJava = true);
  ~Thread() override;

  // Starts the thread, named name (cut to 15 characters), with the nice value
  // priority and a stack of stack bytes (0: the default); on an object never
  // strongly referenced, only records the start (see above). INVALID_OPERATION
  // if it is already running or pending, UNKNOWN_ERROR if no thread could be
  // created (a deferred start that fails is logged and reported by join()).
  virtual status_t run(const char* name, int32_t priority = PRIORITY_DEFAULT, size_t stack = 0);

  // Asks the thread to stop after the current threadLoop; does not wait. A
  // pending start is cancelled: the thread never starts.
  virtual void requestExit();

  // Called once on the new thread before the first threadLoop; any result
  // other than NO_ERROR ends the thread and becomes its exit status.
  virtual status_t readyToRun();

  // requestExit, then wait for the thread to end; gives the status of
  // readyToRun. WOULD_BLOCK when called from the thread itself.
  status_t requestExitAndWait();
  // Waits for the thread to end without asking it to; as above. A pending
  // start is waited for too: it begins with the first strong reference, which
  // another thread must then take.
  status_t join();
  // True from run() until the thread ends, a pending start included.
  bool isRunning() const;
  // The kernel thread id while the thread runs; -1 otherwise, and at once
  // while the start is pending.
  pid_t getTid() const;

 protected:
  bool exitPending() const;

  // Starts a pending run(). A subclass that overrides onFirstRef must call
  // Thread::onFirstRef(), or a thread run() from its constructor never starts.
  void onFirstRef() override;

 private:
  // Called again while it returns true and no exit was requested.
  virtual bool threadLoop() = 0;

  struct StartInfo;
  static void* threadEntry(void* arg);
  static void runLoop(sp<Thread> strong);
  // Creates the thread of a recorded start; mLock held. A reference that must
  // go after the unlock (it may be the last) is left in *dropAfterUnlock.
  status_t startLocked(std::unique_ptr<StartInfo> info, sp<Thread>* dropAfterUnlock);
  bool cancelPendingStartLocked();
  status_t waitForExit(bool requestExit);

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  mutable Mutex mLock;
  mutable Condition mStateChanged;  // the thread published its id, or ended
  status_t mStatus;
  bool mExitPending;
  bool mRunning;
  sp<Thread> mHoldSelf;  // run()'s reference, handed over to the new thread
  pid_t mTid;
  std::unique_ptr<StartInfo> mPendingStart;  // run() waiting for the first strong reference
};

}  // namespace android
