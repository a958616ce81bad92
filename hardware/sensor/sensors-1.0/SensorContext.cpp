/*
 * Builds the sensor poll context: one driver per DriverIndex slot, created through a replaceable
 * factory, plus one pollfd entry per slot. Requests by sensor id are routed to a slot with
 * handleToDriver. pollEvent reads ready drivers into the caller's array and splits the remaining
 * space among them. It then polls all descriptors and repeats until the array is full or nothing
 * more is ready. Drivers number their events from 0, and this code raises each id by one.
 */
#include "SensorContext.h"

#include <errno.h>
#include <string.h>

#include "AccelerationSensor.h"
#include "ActivitySensor.h"
#include "AmbiLightSensor.h"
#include "ApFusionSensor.h"
#include "BiometricSensor.h"
#include "HumiditySensor.h"
#include "HwGyroscopeSensor.h"
#include "MagneticSensor.h"
#include "PedometerSensor.h"
#include "PressureSensor.h"
#include "ProximitySensor.h"
#include "ScpFusionSensor.h"
#include "SituationSensor.h"
#include "StepCounterSensor.h"
#include "VirtGyroscopeSensor.h"
#include "WakeUpSetSensor.h"
#include "SensorList.h"

#define LOG_TAG "SensorContext"
#include <log/log.h>

sensors_poll_context_t* sensors_poll_context_t::contextInstance = nullptr;
// Replacing sDriverFactory before the first getInstance changes which drivers the constructor
// builds.
sensors_poll_context_t::DriverFactory sensors_poll_context_t::sDriverFactory =
    sensors_poll_context_t::createDefaultDriver;

namespace {

// Slot numbers for mDrivers and mDriverFds, from 0 (accel) to 14 (wakeupset).
enum DriverIndex {
  accel = 0, magnetic, gyro, light, proximity, pressure, humidity, stepcounter, pedometer,
  activity, situation, scpfusion, apfusion, biometric, wakeupset,
};

}  // namespace

// Maps a zero-based sensor id to its driver slot, and several ids can share a slot (the step
// counter slot serves 16, 17, 18 and 65). Unknown ids give -22, which every caller here rejects as
// a negative index.
int handleToDriver(int sensorId) {
  switch (sensorId) {
    case 0: return accel;
    case 1: return magnetic;
    case 3: return gyro;
    case 4: case 69: return light;
    case 7: return proximity;
    case 5: return pressure;
    case 11: return humidity;
    case 16: case 17: case 18: case 65: return stepcounter;
    case 54: return pedometer;
    case 56: return activity;
    case 21: case 22: case 23: case 24: case 26: case 28: case 29: case 55: case 59: case 60:
    case 61: case 63: case 71:
      return situation;
    case 34: return scpfusion;
    case 15: case 70:
      // Ids 15 and 70 go to the co-processor fusion driver only when SensorList reports a hardware
      // gyroscope, and to the AP fusion driver otherwise.
      return SensorList::getInstance()->hwGyroSupported() ? scpfusion : apfusion;
    case 2: case 8: case 9: case 10: case 13: case 14: case 19: case 57: return apfusion;
    case 66: case 67: case 68: return biometric;
    case 100: return wakeupset;
    default: return -22;
  }
}

SensorBase* sensors_poll_context_t::createDefaultDriver(int index, bool hwGyroSupported) {
  switch (index) {
    case accel: return new AccelerationSensor();
    case magnetic: return new MagneticSensor();
    // The gyroscope slot gets a hardware or a virtual driver, depending on the flag the
    // constructor passes.
    case gyro:
      return hwGyroSupported ? static_cast<SensorBase*>(new HwGyroscopeSensor())
                             : new VirtGyroscopeSensor();
    case light: return new AmbiLightSensor();
    case proximity: return new ProximitySensor();
    case pressure: return new PressureSensor();
    case humidity: return new HumiditySensor();
    case stepcounter: return new StepCounterSensor();
    case pedometer: return new PedometerSensor();
    case activity: return new ActivitySensor();
    case situation: return new SituationSensor();
    case scpfusion: return new ScpFusionSensor();
    case apfusion: return new ApFusionSensor();
    case biometric: return new BiometricSensor();
    case wakeupset: return new WakeUpSetSensor();
    default: return nullptr;  // no such slot
  }
}

sensors_poll_context_t* sensors_poll_context_t::getInstance() {
  if (!contextInstance) contextInstance = new sensors_poll_context_t();
  return contextInstance;
}

sensors_poll_context_t::sensors_poll_context_t() {
  ALOGE("sensors_poll_context_t constructor.\n");
  memset(&device, 0, sizeof device);
  bool hwGyro = SensorList::getInstance()->hwGyroSupported();
  // Creation order of the drivers; only the resulting positions matter.
  static const int kOrder[kDriverCount] = {0, 1, 4, 3, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (int index : kOrder) {
    mDrivers[index] = sDriverFactory(index, hwGyro);
    // A slot without a driver gets fd -1. poll ignores negative descriptors and leaves their
    // revents at 0.
    mDriverFds[index].fd = mDrivers[index] ? mDrivers[index]->getFd() : -1;
    mDriverFds[index].events = POLLIN;
    mDriverFds[index].revents = 0;
  }
}

sensors_poll_context_t::~sensors_poll_context_t() {
  for (SensorBase*& driver : mDrivers) {
    delete driver;
    driver = nullptr;
  }
  // Clears the singleton pointer only when it points to this object, so a later getInstance can
  // build a fresh context.
  if (contextInstance == this) contextInstance = nullptr;
}

int sensors_poll_context_t::activate(int sensorId, int en) {
  int index = handleToDriver(sensorId);
  if (index < 0 || index >= kDriverCount) {
    ALOGE("activate error index = %d\n", index);
    // Unknown ids and empty slots both return 0, so the caller sees success.
    return 0;
  }
  return mDrivers[index] ? mDrivers[index]->enable(sensorId, en) : 0;
}

int sensors_poll_context_t::setDelay(int sensorId, int64_t ns) {
  int index = handleToDriver(sensorId);
  if (index < 0 || index >= kDriverCount) {
    ALOGE("setDelay error index = %d\n", index);
    return 0;
  }
  // A setDelay call reaches the driver as a batch with no flags and zero report latency.
  return mDrivers[index] ? mDrivers[index]->batch(sensorId, 0, ns, 0) : 0;
}

int sensors_poll_context_t::batch(int sensorId, int flags, int64_t period, int64_t timeout) {
  int index = handleToDriver(sensorId);
  if (index < 0 || index >= kDriverCount) {
    ALOGE("batch error index = %d\n", index);
    return 0;
  }
  return mDrivers[index] ? mDrivers[index]->batch(sensorId, flags, period, timeout) : 0;
}

int sensors_poll_context_t::flush(int sensorId) {
  int index = handleToDriver(sensorId);
  if (index < 0 || index >= kDriverCount) {
    ALOGE("flush error index = %d\n", index);
    return 0;
  }
  return mDrivers[index] ? mDrivers[index]->flush(sensorId) : 0;
}

int sensors_poll_context_t::setEvent(sensors_event_t* event, int driverIndex) {
  if (driverIndex < 0 || driverIndex >= kDriverCount) {
    ALOGE("setEvent error index = %d\n", driverIndex);
    return 0;
  }
  return mDrivers[driverIndex] ? mDrivers[driverIndex]->setEvent(event) : 0;
}

// revents are those of the previous poll call, so the first pass of a pollEvent call works on what
// the last call left, or on 0 after construction.
int sensors_poll_context_t::readyCount() {
  int ready = 0;
  for (int i = 0; i < kDriverCount; ++i)
    if ((mDriverFds[i].revents & POLLIN) || (mDrivers[i] && mDrivers[i]->pendingEvent())) ++ready;
  return ready;
}

// Example: count 10 with 3 ready slots gives a share of 3 and 3 visits. Count 2 with 3 ready gives
// a share of 0, raised to 2, and 1 visit. With nothing ready, the share is count and there are 0
// visits.
void sensors_poll_context_t::computeCountForEachFd(int count, int* averageCount, int* loopCount) {
  int ready = readyCount();
  int share = ready > 0 ? count / ready : count;
  if (share == 0) share = count;
  *averageCount = share;
  *loopCount = ready > count ? 1 : ready;
}

int sensors_poll_context_t::pollEvent(sensors_event_t* data, int count) {
  const int backupCount = count;
  int total = 0;
  int pass = 0;
  for (;;) {
    ++pass;
    int share, visits;
    computeCountForEachFd(count, &share, &visits);
    // passVisits is kept only for the error log below.
    const int passVisits = visits;
    if (visits > 0 && count > 0) {
      // Slots are visited in index order, so lower slots are served first when visits or space run
      // out.
      for (int i = 0; i < kDriverCount && visits > 0 && count > 0; ++i) {
        bool ready = (mDriverFds[i].revents & POLLIN) || (mDrivers[i] && mDrivers[i]->pendingEvent());
        if (!ready || !mDrivers[i]) continue;
        int nb = mDrivers[i]->readEvents(data, share);
        if (nb < 0 || nb > share) {
          ALOGE("pollEvents nb:%d, averageCount:%d, loop:%d, backupcount:%d, loopcount:%d, "
                "backuploop:%d\n",
                nb, share, visits, backupCount, pass, passVisits);
          // The driver's result is dropped for this pass: a failed read
          // delivered nothing, and a count above the share may name slots the
          // driver never wrote. The next driver writes over whatever it left;
          // the data pointer never moves backwards or past the caller's array.
          nb = 0;
        }
        // The framework's handles start at 1 and the drivers' ids at 0, so each event id is raised
        // by one. For flush answers, that id is the meta-data sensor.
        for (int k = 0; k < nb; ++k) {
          if (data[k].type == SENSOR_TYPE_META_DATA) data[k].meta_data.sensor += 1;
          else data[k].sensor += 1;
        }
        count -= nb;
        total += nb;
        data += nb;
        --visits;
      }
    }
    int n;
    do {
      // Waits indefinitely while nothing has been read, otherwise only samples readiness; a call
      // interrupted by a signal is retried.
      n = poll(mDriverFds, kDriverCount, total == 0 ? -1 : 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      int err = errno;
      ALOGE("poll() failed (%s)", strerror(err));
      return -err;
    }
    // Returns once the array is full or no descriptor is ready. Otherwise another pass runs with
    // the fresh revents.
    if (count <= 0 || n <= 0) return total;
  }
}
