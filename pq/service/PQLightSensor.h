// PQLightSensor: a listener thread for the RGBW ambient-light sensor of the
// ambient-adaptive display, over librgbwals loaded by name. The service itself
// does not create one; a client that does receives the four channels through
// its callback.
#pragma once

#include <pthread.h>
#include <utils/Thread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

class PQLightSensor : public ::android::Thread {
 public:
  using Callback = void (*)(void* user, int r, int g, int b, int w);

  PQLightSensor();
  ~PQLightSensor() override;

  // The first enable starts the thread, which initialises the library; once
  // it has, enable and disable switch the sensor.
  void setEnabled(bool enable);
  // Where the samples go (null: nowhere).
  void setListener(Callback callback, void* user);
  // The library was initialised and has not died since.
  bool initialised() const { return mInitialised; }
  bool enabled() const { return mEnabled != 0; }

  static void sensorListener(void* self, int r, int g, int b, int w);
  static void diedSensorListener(void* self, bool isDied);
  void updateLuxValue(int r, int g, int b, int w);

 private:
  bool threadLoop() override;
  // Ends the loop and waits for the thread (unless called on it).
  void stopThread();
  // Waits on mCond for `seconds` at most; mMutex held.
  void waitSeconds(long seconds);

  pthread_mutex_t mMutex;
  pthread_cond_t mCond;  // on CLOCK_MONOTONIC
  std::atomic<uint16_t> mEnabled{0};
  std::atomic<bool> mContRunning{false};
  std::atomic<bool> mInitialised{false};
  void* mLib = nullptr;
  int (*mInit)() = nullptr;
  void (*mDeInit)() = nullptr;
  int (*mEnable)(int) = nullptr;
  void (*mSetListener)(void (*)(void*, int, int, int, int), void*) = nullptr;
  void (*mSetDiedListener)(void (*)(void*, bool), void*) = nullptr;
  // The client's callback; its own lock, since the library calls it from its
  // threads while setEnabled may be waiting for them.
  std::mutex mCallbackLock;
  Callback mCallback = nullptr;
  void* mUser = nullptr;
};

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
