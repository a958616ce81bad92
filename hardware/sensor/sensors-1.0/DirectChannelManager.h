// The direct report channels of the module: shared memory that clients
// registered, the rate level each channel asks of each supported sensor, one
// sampling period per sensor asked of the sensor manager through a client of
// its own (the direct connection), and every event the manager hands that
// client written into each channel that asked for its sensor.
//
// Lock order: this manager's lock, then the sensor manager's. The polling
// thread, inside the sensor manager, only tries this lock and drops its
// events when the lock is taken.
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "DirectChannel.h"
#include "SensorConnection.h"

class SensorManager;

struct DirectChannelTimingInfo {
  int32_t rateLevel;  // at most fast: very fast is kept as fast
};

class DirectChannelManager {
 public:
  static DirectChannelManager* getInstance();
  // The singleton when it exists, without creating it (the polling thread:
  // creating it there would register a client from inside a delivery).
  static DirectChannelManager* peekInstance() { return sInstance.load(std::memory_order_acquire); }
  // Deletes the singleton (module close): its sensors are switched off and
  // its channels released.
  static void destroyInstance();

  int addDirectChannel(const sensors_direct_mem_t* mem);
  int removeDirectChannel(int channelHandle);
  int configDirectReport(int sensorId, int channelHandle, int rateLevel);
  int stopAllDirectReportOnChannel(int channelHandle, std::vector<int32_t>* stopped);
  int64_t rateLevelToDeviceSamplingPeriodNs(int sensorId, int rateLevel) const;
  void sendDirectReportEvent(const sensors_event_t* events, size_t count);

  // The level last applied to a sensor, -1 when none (tests and tools).
  int appliedLevel(int sensorId);

 private:
  using Requests = std::map<int32_t, DirectChannelTimingInfo>;  // channel handle -> request

  DirectChannelManager();
  ~DirectChannelManager();
  DirectChannelManager(const DirectChannelManager&) = delete;
  DirectChannelManager& operator=(const DirectChannelManager&) = delete;

  // The requests of a supported sensor; null for another id.
  Requests* requestsOf(int sensorId);
  bool isSupported(int sensorId) const;
  int mergeDirectReportRequest(int sensorId);  // lock held

  std::mutex mLock;
  // The supported sensors in their order: accelerometer, gyroscope,
  // magnetometer, uncalibrated gyroscope, uncalibrated magnetometer.
  std::vector<std::pair<int32_t, Requests>> mSensorToChannel;
  std::map<int32_t, std::unique_ptr<DirectChannelBase>> mChannels;
  std::map<int32_t, int32_t> mSensorToRateLevel;  // applied levels
  int32_t mDirectChannelHandle = 1;
  SensorManager* mSensorManager;
  SensorConnection* mDirectConnection;

  static std::mutex sInstanceLock;
  static std::atomic<DirectChannelManager*> sInstance;
};
