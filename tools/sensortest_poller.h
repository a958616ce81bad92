// The module's poll loop on a thread of its own, as the framework runs it, so
// that the tool waits for events with a deadline: the module's poll blocks
// until a device delivers, and with no kernel serving the handset none does.
#pragma once

#include <hardware/sensors.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ModulePoller {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts polling `dev`; `keep` false drops the events (a reader elsewhere
  // takes them, as with direct channels).
  ModulePoller(sensors_poll_device_1* dev, bool keep);
  // The thread must have stopped (stop() true): a thread still inside the
  // module's poll cannot be joined, and the caller then ends the process.
  ~ModulePoller();
  ModulePoller(const ModulePoller&) = delete;
  ModulePoller& operator=(const ModulePoller&) = delete;

  // Waits until events are there or `deadline` passes; appends them to *out.
  // False when none came by the deadline.
  bool take(std::vector<sensors_event_t>* out, Clock::time_point deadline);

  // Ends the loop: `wake` makes the module's poll return (a flush whose answer
  // comes back through it); true when the thread has ended by `deadline`.
  template <typename Wake>
  bool stop(Wake wake, Clock::time_point deadline) {
    {
      std::lock_guard<std::mutex> hold(mLock);
      mStopping = true;
    }
    wake();
    return waitForEnd(deadline);
  }

 private:
  void run();
  bool waitForEnd(Clock::time_point deadline);

  sensors_poll_device_1* const mDev;
  const bool mKeep;
  std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<sensors_event_t> mEvents;
  bool mStopping = false;
  bool mEnded = false;
  std::thread mThread;
};
