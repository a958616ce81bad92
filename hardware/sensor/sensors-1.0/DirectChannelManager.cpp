/*
 * Keeps the direct channels clients register and the rate level each channel asks of each
 * supported sensor. After every change to a sensor's requests, they are merged to the highest
 * level and applied over the direct connection. The sensor is batched when the level changes,
 * activated when the first request appears and deactivated when the last goes.
 * sendDirectReportEvent copies events into every channel requesting their sensor. mLock guards all
 * maps, and channels are destroyed outside it.
 */
#include "DirectChannelManager.h"

#include <inttypes.h>
#include <stdio.h>

#include <climits>
#include <optional>
#include <string>

#include "SensorManager.h"

#define LOG_TAG "DirectChannelManager"
#include <log/log.h>

std::mutex DirectChannelManager::sInstanceLock;
std::atomic<DirectChannelManager*> DirectChannelManager::sInstance{nullptr};

namespace {

constexpr int kDirectModule = 15;
constexpr int32_t kSupported[] = {0, 3, 1, 15, 13};

}  // namespace

DirectChannelManager* DirectChannelManager::getInstance() {
  // Fast path without the lock. The relaxed second load is enough because it runs under the same
  // lock as the store.
  DirectChannelManager* instance = sInstance.load(std::memory_order_acquire);
  if (instance) return instance;
  std::lock_guard<std::mutex> lock(sInstanceLock);
  instance = sInstance.load(std::memory_order_relaxed);
  if (!instance) {
    instance = new DirectChannelManager();
    sInstance.store(instance, std::memory_order_release);
  }
  return instance;
}

void DirectChannelManager::destroyInstance() {
  std::lock_guard<std::mutex> lock(sInstanceLock);
  // Clearing the pointer under the lock lets a later getInstance build a fresh manager.
  delete sInstance.exchange(nullptr);
}

DirectChannelManager::DirectChannelManager() {
  // Every supported id gets an empty request map up front, so requestsOf returns null only for
  // unsupported ids.
  for (int32_t id : kSupported) mSensorToChannel.emplace_back(id, Requests());
  mSensorManager = SensorManager::getInstance();
  mDirectConnection = mSensorManager->createSensorConnection(kDirectModule);
  mSensorManager->setDirectConnection(mDirectConnection);
}

DirectChannelManager::~DirectChannelManager() {
  // Channels are moved out here, so they are destroyed after the lock is released and after the
  // connection is removed.
  std::vector<std::unique_ptr<DirectChannelBase>> channels;
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Sensors still asked for by channels are switched off: nobody is left to
    // stop them once the manager is gone.
    for (const auto& [sensorId, level] : mSensorToRateLevel) {
      (void)level;
      mSensorManager->activate(mDirectConnection, sensorId, false);
    }
    mSensorToRateLevel.clear();
    for (auto& [sensorId, requests] : mSensorToChannel) {
      (void)sensorId;
      requests.clear();
    }
    for (auto& [handle, channel] : mChannels) {
      (void)handle;
      channels.push_back(std::move(channel));
    }
    mChannels.clear();
  }
  mSensorManager->removeSensorConnection(mDirectConnection);
  channels.clear();  // zeroes each channel's slots and gives its memory back
}

bool DirectChannelManager::isSupported(int sensorId) const {
  for (int32_t id : kSupported)
    if (id == sensorId) return true;
  return false;
}

DirectChannelManager::Requests* DirectChannelManager::requestsOf(int sensorId) {
  for (auto& [id, requests] : mSensorToChannel)
    if (id == sensorId) return &requests;
  return nullptr;
}

int DirectChannelManager::appliedLevel(int sensorId) {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mSensorToRateLevel.find(sensorId);
  return it == mSensorToRateLevel.end() ? -1 : it->second;
}

// Refuses memory already held by a channel, refuses an unknown memory type, and returns the
// channel's own error when it fails to initialise. Handles come from an incrementing counter.
int DirectChannelManager::addDirectChannel(const sensors_direct_mem_t* mem) {
  std::unique_ptr<DirectChannelBase> channel;
  {
    std::lock_guard<std::mutex> lock(mLock);
    for (const auto& [handle, existing] : mChannels) {
      (void)handle;
      if (existing->memoryMatches(mem)) return -22;
    }
    if (mem->type == SENSOR_DIRECT_MEM_TYPE_GRALLOC) {
      channel.reset(new GrallocDirectChannel(mem));
    } else if (mem->type == SENSOR_DIRECT_MEM_TYPE_ASHMEM) {
      channel.reset(new AshmemDirectChannel(mem));
    } else {
      return -38;
    }
    if (channel->isValid()) {
      const int32_t handle = mDirectChannelHandle++;
      mChannels[handle] = std::move(channel);
      return handle;
    }
  }
  // The lock is already released, and the failed channel is destroyed on return after its error is
  // read.
  const int err = channel->getError();
  ALOGW("Direct channel object(type:%d) has error %d upon init", mem->type, err);
  return err;
}

// Every report on the channel is stopped first, and sensors for which it was the last requester
// are logged. Then the channel is taken out under the lock. Returns 0 even for an unknown handle.
int DirectChannelManager::removeDirectChannel(int channelHandle) {
  std::vector<int32_t> stopped;
  stopAllDirectReportOnChannel(channelHandle, &stopped);
  if (!stopped.empty()) {
    std::string ids;
    for (int32_t id : stopped) ids += std::to_string(id) + ",";
    ALOGW("Removing channel %d when sensors (%s) are not stopped.", channelHandle, ids.c_str());
  }
  std::unique_ptr<DirectChannelBase> channel;
  {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mChannels.find(channelHandle);
    if (it != mChannels.end()) {
      channel = std::move(it->second);
      mChannels.erase(it);
    }
  }
  return 0;  // the channel's memory is released here, outside the lock
}

int DirectChannelManager::configDirectReport(int sensorId, int channelHandle, int rateLevel) {
  ALOGI("DirectChannel handle=%d, channel_handle=%d, rate_level=%d", sensorId, channelHandle,
        rateLevel);
  // Sensor id -1 with a stop level stops every sensor on the channel.
  if (sensorId == -1 && rateLevel == SENSOR_DIRECT_RATE_STOP)
    return stopAllDirectReportOnChannel(channelHandle, nullptr);
  // A negative level would be stored as asking for nothing and still be
  // reported as set. A level above very fast is served as fast, as very fast is.
  if (rateLevel < SENSOR_DIRECT_RATE_STOP) return -22;
  std::lock_guard<std::mutex> lock(mLock);
  Requests* requests = requestsOf(sensorId);
  if (mChannels.count(channelHandle) == 0 || requests == nullptr) return -22;

  std::optional<DirectChannelTimingInfo> previous;
  // The channel's old request is removed first, so the merge sees the state without it; it is kept
  // for rollback.
  if (auto it = requests->find(channelHandle); it != requests->end()) {
    previous = it->second;
    requests->erase(it);
  }
  if (rateLevel == SENSOR_DIRECT_RATE_STOP) {
    mergeDirectReportRequest(sensorId);
    return 0;
  }
  std::optional<int32_t> applied;
  if (auto it = mSensorToRateLevel.find(sensorId); it != mSensorToRateLevel.end())
    applied = it->second;
  (*requests)[channelHandle] = DirectChannelTimingInfo{std::min(rateLevel, 2)};
  const int r = mergeDirectReportRequest(sensorId);
  if (r < 0) {
    // Refused by the sensor manager: nothing of this request stays, so the
    // same request later is tried again instead of answered as in force.
    requests->erase(channelHandle);
    if (previous) (*requests)[channelHandle] = *previous;
    if (applied) mSensorToRateLevel[sensorId] = *applied;
    else mSensorToRateLevel.erase(sensorId);
    return r;
  }
  // Returns sensorId + 1 as the report token. sendDirectReportEvent subtracts one from the event's
  // sensor field, so sensor 3 gives token 4.
  return sensorId + 1;
}

// best is the highest requested level, or 0 when no channel asks. A stored level with best 0 is
// erased and the sensor is deactivated. A stored level that changes is rebatched. No stored level
// with best above 0 is stored, batched and then activated. No stored level with best 0 does
// nothing. Example: channels at 1 and 2 give 2; when the 2 leaves, best becomes 1 and the sensor
// is rebatched.
int DirectChannelManager::mergeDirectReportRequest(int sensorId) {
  int32_t best = 0;
  if (Requests* requests = requestsOf(sensorId))
    for (const auto& [handle, info] : *requests) {
      (void)handle;
      best = std::max(best, info.rateLevel);
    }
  bool changed = false, switchOn = false, switchOff = false;
  auto it = mSensorToRateLevel.find(sensorId);
  if (it != mSensorToRateLevel.end()) {
    if (best != 0) {
      changed = best != it->second;
      it->second = best;
    } else {
      mSensorToRateLevel.erase(it);
      switchOff = true;
    }
  } else if (best != 0) {
    mSensorToRateLevel[sensorId] = best;
    changed = switchOn = true;
  }
  if (best == 0) return switchOff ? mSensorManager->activate(mDirectConnection, sensorId, false) : 0;
  const int64_t period = rateLevelToDeviceSamplingPeriodNs(sensorId, best);
  if (changed) {
    int r = mSensorManager->batch(mDirectConnection, sensorId, period, 0);
    // A sensor that is already on returns the batch result. When switching on, the batch result is
    // discarded and the activate result is returned.
    if (!switchOn) return r;
  }
  return switchOn ? mSensorManager->activate(mDirectConnection, sensorId, true) : 0;
}

// Level 1 gives 20 ms. Levels 2 and 3 give 2.5 ms, but still 20 ms for ids 1 and 13. Unsupported
// ids and other levels give INT64_MAX.
int64_t DirectChannelManager::rateLevelToDeviceSamplingPeriodNs(int sensorId, int rateLevel) const {
  if (!isSupported(sensorId)) return INT64_MAX;
  const bool magnetometer = sensorId == 1 || sensorId == 13;
  switch (rateLevel) {
    case SENSOR_DIRECT_RATE_NORMAL: return 20000000;
    case SENSOR_DIRECT_RATE_FAST:
    case SENSOR_DIRECT_RATE_VERY_FAST: return magnetometer ? 20000000 : 2500000;
    default: return INT64_MAX;
  }
}

// Returns the error for an unknown channel. Otherwise it returns the result of the last merge, or
// 0 when the channel had no requests.
int DirectChannelManager::stopAllDirectReportOnChannel(int channelHandle,
                                                       std::vector<int32_t>* stopped) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mChannels.count(channelHandle) == 0) return -22;
  std::vector<int32_t> emptied;
  std::vector<int32_t> touched;
  for (auto& [sensorId, requests] : mSensorToChannel) {
    if (requests.erase(channelHandle) == 0) continue;
    touched.push_back(sensorId);
    if (requests.empty()) emptied.push_back(sensorId);
  }
  // Only the sensors left with no request at all are reported as stopped.
  if (stopped) *stopped = emptied;
  // Every sensor that lost a request is merged again: one left without
  // requests goes off, and one that other channels still ask for drops to
  // the highest level left rather than keep the departed channel's.
  int r = 0;
  for (int32_t sensorId : touched) r = mergeDirectReportRequest(sensorId);
  return r;
}

void DirectChannelManager::sendDirectReportEvent(const sensors_event_t* events, size_t count) {
  if (count == 0) return;
  std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
  if (!lock.owns_lock()) return;  // a request is being configured: these events are dropped
  for (size_t i = 0; i < count; ++i) {
    // The event's sensor field is the id plus one, so subtracting one finds the sensor's requests;
    // events of unsupported ids are skipped.
    const Requests* requests = requestsOf(events[i].sensor - 1);
    if (requests == nullptr) continue;
    for (const auto& [handle, info] : *requests) {
      (void)info;
      auto channel = mChannels.find(handle);
      // The requested level is not consulted here: every event of the sensor goes to every channel
      // that has a request for it.
      if (channel != mChannels.end()) channel->second->write(&events[i]);
    }
  }
}
