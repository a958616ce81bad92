#define LOG_TAG "PQLightSensor"
#include "PQLightSensor.h"

#include <dlfcn.h>
#include <limits.h>
#include <log/log.h>
#include <time.h>
#include <unistd.h>

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

constexpr long kInitRetrySeconds = 10;
constexpr long kIdleSeconds = 60;

template <typename Fn>
bool resolve(void* lib, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(dlsym(lib, name));
  return *out != nullptr;
}

}  // namespace

PQLightSensor::PQLightSensor() : ::android::Thread(false) {
  pthread_mutex_init(&mMutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&mCond, &attr);
  pthread_condattr_destroy(&attr);

  mLib = dlopen("librgbwals.so", RTLD_NOW);
  if (mLib == nullptr) return;
  if (!resolve(mLib, "pqLightSensorInit", &mInit) || !resolve(mLib, "pqLightSensorDeInit", &mDeInit) ||
      !resolve(mLib, "pqLightSensorEnable", &mEnable) || !resolve(mLib, "pqSetListener", &mSetListener) ||
      !resolve(mLib, "pqSetDiedListener", &mSetDiedListener)) {
    // Without all five the library cannot be driven: as if it were absent.
    dlclose(mLib);
    mLib = nullptr;
    return;
  }
  mSetListener(&PQLightSensor::sensorListener, this);
  mSetDiedListener(&PQLightSensor::diedSensorListener, this);
  mContRunning = true;
}

PQLightSensor::~PQLightSensor() {
  setEnabled(false);
  // The thread calls into the library: it ends before the library goes.
  stopThread();
  if (mLib != nullptr) {
    // The library stops its threads, and with them the callbacks into this
    // object, before the object and the library go - also after the sensor
    // died, when a died callback may still be returning.
    mDeInit();
    mSetListener(nullptr, nullptr);
    mSetDiedListener(nullptr, nullptr);
    dlclose(mLib);
  }
  pthread_cond_destroy(&mCond);
  pthread_mutex_destroy(&mMutex);
}

void PQLightSensor::stopThread() {
  pthread_mutex_lock(&mMutex);
  mContRunning = false;
  pthread_cond_broadcast(&mCond);
  pthread_mutex_unlock(&mMutex);
  // WOULD_BLOCK on the thread itself (its last reference went there): it
  // ends after this threadLoop, which returns false.
  requestExitAndWait();
}

void PQLightSensor::waitSeconds(long seconds) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec = until.tv_sec > INT_MAX - seconds ? INT_MAX : until.tv_sec + seconds;
  pthread_cond_timedwait(&mCond, &mMutex, &until);
}

bool PQLightSensor::threadLoop() {
  pthread_mutex_lock(&mMutex);
  if (mContRunning) {
    if (!mInitialised) {
      if (mInit() == 1) {
        mInitialised = true;
        // Initialised again after the sensor died: it was on, so switch it on.
        if (mEnabled != 0 && mEnable(1) != 1) mEnabled = 0;
        pthread_mutex_unlock(&mMutex);
        return mContRunning;
      }
      waitSeconds(kInitRetrySeconds);
    } else {
      waitSeconds(kIdleSeconds);
    }
  }
  pthread_mutex_unlock(&mMutex);
  return mContRunning;
}

void PQLightSensor::setEnabled(bool enable) {
  if (!mContRunning) {
    ALOGD("setEnabled fail: mLib[%d] mContRunning[%d]", mLib != nullptr ? 1 : 0,
          mContRunning ? 1 : 0);
    return;
  }
  ALOGD("setEnabled %d-->%d", mEnabled.load(), enable ? 1 : 0);
  if ((mEnabled != 0) == enable) return;
  pthread_mutex_lock(&mMutex);
  if (!isRunning() && enable) {
    run("PQLightSensor", 0, 0);
  } else if (mInitialised) {
    int ret = mEnable(enable ? 1 : 0);
    if (ret == 1) {
      mEnabled = enable ? 1 : 0;
      pthread_cond_broadcast(&mCond);
    } else {
      ALOGD("[PQLightSensor] setEnabled failed ret[%d]", ret);
    }
  }
  pthread_mutex_unlock(&mMutex);
}

void PQLightSensor::setListener(Callback callback, void* user) {
  std::lock_guard<std::mutex> lock(mCallbackLock);
  mCallback = callback;
  mUser = user;
}

void PQLightSensor::sensorListener(void* self, int r, int g, int b, int w) {
  static_cast<PQLightSensor*>(self)->updateLuxValue(r, g, b, w);
}

void PQLightSensor::updateLuxValue(int r, int g, int b, int w) {
  std::lock_guard<std::mutex> lock(mCallbackLock);
  if (mCallback != nullptr) mCallback(mUser, r, g, b, w);
}

void PQLightSensor::diedSensorListener(void* self, bool isDied) {
  ALOGD("[PQLightSensor] diedSensorListener isDied[%d]", isDied ? 1 : 0);
  auto* sensor = static_cast<PQLightSensor*>(self);
  sensor->mInitialised = false;
  // Wake the thread to initialise again without its idle wait. Not under
  // mMutex: setEnabled holds it while the library waits for this call to end.
  pthread_cond_broadcast(&sensor->mCond);
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
