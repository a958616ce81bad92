/*
 * A thread started by the constructor loops on the module's poll, buffering events under mLock
 * when kept; take drains the buffer before a deadline, and stop, waitForEnd and the destructor
 * wait on the same condition variable for the loop's end.
 */
#include "sensortest_poller.h"

ModulePoller::ModulePoller(sensors_poll_device_1* dev, bool keep)
    : mDev(dev), mKeep(keep), mThread([this] { run(); }) {}

ModulePoller::~ModulePoller() {
  if (!mThread.joinable()) return;
  // A deadline of now only checks mEnded without waiting, so join never blocks on a thread still
  // inside poll.
  if (waitForEnd(Clock::now())) mThread.join();
  else mThread.detach();  // blocked in the module for good; the process ends next
}

void ModulePoller::run() {
  sensors_event_t buf[128];
  for (;;) {
    const int n = mDev->poll(&mDev->v0, buf, 128);
    std::lock_guard<std::mutex> hold(mLock);
    if (mKeep && n > 0) mEvents.insert(mEvents.end(), buf, buf + n);
    mEnded = mStopping || n < 0;  // a failing poll would only fail again
    mChanged.notify_all();
    if (mEnded) return;
  }
}

bool ModulePoller::take(std::vector<sensors_event_t>* out, Clock::time_point deadline) {
  std::unique_lock<std::mutex> hold(mLock);
  if (!mChanged.wait_until(hold, deadline, [this] { return !mEvents.empty() || mEnded; })) return false;
  out->insert(out->end(), mEvents.begin(), mEvents.end());
  const bool any = !mEvents.empty();
  mEvents.clear();
  return any;
}

bool ModulePoller::waitForEnd(Clock::time_point deadline) {
  std::unique_lock<std::mutex> hold(mLock);
  return mChanged.wait_until(hold, deadline, [this] { return mEnded; });
}
