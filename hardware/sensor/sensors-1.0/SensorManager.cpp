/*
 * Arbitrates sensor requests from several SensorConnection clients and hands polled events back to
 * them. For each sensor id, an Info holds every connection's sampling period and latency, plus the
 * smallest of these over connections that are not disabled. batch and activate reprogram the poll
 * context only when that choice or the count of active clients calls for it. pollEvent fills the
 * caller's array from the context. parsePollData then gives events to internal connections and
 * direct channels, and packs the native connection's events at the front. mLock guards the
 * connection sets, mInfoLock the per-sensor state, and mDeliverLock one delivery at a time.
 */
#include "SensorManager.h"

#include <inttypes.h>
#include <string.h>

#include <algorithm>
#include <climits>

#include "DirectChannelManager.h"
#include "SensorContext.h"

#define LOG_TAG "SensorManager"
#include <log/log.h>

SensorManager* SensorManager::SensorManagerInstance = nullptr;

SensorManager* SensorManager::getInstance() {
  if (!SensorManagerInstance) SensorManagerInstance = new SensorManager();
  return SensorManagerInstance;
}

void SensorManager::destroyInstance() {
  delete SensorManagerInstance;
  SensorManagerInstance = nullptr;
}

// --- Info -------------------------------------------------------------------

int SensorManager::Info::setBatchParamsForIdent(SensorConnection* connection, int, int64_t period,
                                                int64_t latency) {
  // Only an existing entry is updated; a connection without one gets -1 and nothing is added. The
  // flags argument is ignored and stored as 0.
  auto it = batchParams.find(connection);
  if (it == batchParams.end()) {
    ALOGE("setBatchParamsForIdent(connection=%p, period_ns=%" PRId64 " timeout=%" PRId64 ")",
          connection, period, latency);
    return -1;
  }
  it->second = BatchParams{0, period, latency};
  return 0;
}

void SensorManager::Info::removeBatchParamsForIdent(SensorConnection* connection) {
  batchParams.erase(connection);
}

// Period and latency minimums are taken separately, so they can come from different clients.
// Example: periods 20 ms and 5 ms with latencies 0 and 100 ms give 5 ms and 0. With no enabled
// client, best stays default-constructed.
void SensorManager::Info::selectBatchParams(const SensorManager& manager) {
  BatchParams best;
  bool any = false;
  for (const auto& [connection, params] : batchParams) {
    // Requests of disabled clients stay stored but count neither here nor in numActiveClients.
    if (manager.mDisabledClients.count(connection)) continue;
    if (!any) {
      best.batchDelay = params.batchDelay;
      best.batchTimeout = params.batchTimeout;
      any = true;
    } else {
      best.batchDelay = std::min(best.batchDelay, params.batchDelay);
      best.batchTimeout = std::min(best.batchTimeout, params.batchTimeout);
    }
  }
  best.flags = 0;
  bestBatchParams = best;
}

int SensorManager::Info::numActiveClients(const SensorManager& manager) const {
  int n = 0;
  for (const auto& entry : batchParams)
    if (!manager.mDisabledClients.count(entry.first)) ++n;
  return n;
}

// --- connections -------------------------------------------------------------

void SensorManager::setNativeConnection(SensorConnection* connection) {
  std::lock_guard<std::mutex> lock(mLock);
  mNativeConnection = connection;
}

void SensorManager::setDirectConnection(SensorConnection* connection) {
  std::lock_guard<std::mutex> lock(mLock);
  mDirectConnection = connection;
}

// The manager owns the connection until removeSensorConnection deletes it.
SensorConnection* SensorManager::createSensorConnection(int module) {
  auto* connection = new SensorConnection(module);
  std::lock_guard<std::mutex> lock(mLock);
  mConnections.insert(connection);
  return connection;
}

void SensorManager::removeSensorConnection(SensorConnection* connection) {
  if (!connection) return;
  {
    std::lock_guard<std::mutex> lock(mLock);
    mConnections.erase(connection);
    mDisabledClients.erase(connection);
    // Clearing these pointers keeps parsePollData from reaching a deleted connection.
    if (mNativeConnection == connection) mNativeConnection = nullptr;
    if (mDirectConnection == connection) mDirectConnection = nullptr;
  }
  // Its requests go with it: a later connection at the same address must not
  // inherit them. The hardware is not reprogrammed here.
  {
    std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
    for (auto& entry : mActivationInfo) {
      Info& info = entry.second;
      // Best parameters are recomputed only for sensors where this connection had an entry.
      if (info.batchParams.erase(connection)) info.selectBatchParams(*this);
    }
  }
  delete connection;
}

// Removing the connection from the disabled set makes its stored requests count again at the next
// selection; the connection stays registered.
void SensorManager::cleanupConnection(SensorConnection* connection) {
  std::lock_guard<std::mutex> lock(mLock);
  mDisabledClients.erase(connection);
}

// --- sensor list -------------------------------------------------------------

void SensorManager::addSensorsList(const sensor_t* list, size_t count) {
  std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
  for (size_t i = 0; i < count; ++i) {
    // Framework handle 1 becomes internal id 0. Each listed sensor gets a fresh Info and is
    // switched off in the context. A repeated handle resets its Info and is appended again, and
    // findSensor returns the first copy.
    int32_t id = list[i].handle - 1;
    mActivationInfo[id] = Info();
    if (mContext) mContext->activate(id, 0);
    mSensorList.push_back(list[i]);
  }
}

const sensor_t* SensorManager::findSensor(int32_t sensorId) const {
  for (const sensor_t& s : mSensorList)
    if (s.handle == sensorId + 1) return &s;
  return nullptr;
}

int64_t SensorManager::getSensorMinDelayNs(int sensorId) {
  std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
  const sensor_t* s = findSensor(sensorId);
  // minDelay and maxDelay are in microseconds: 10000 gives 10,000,000 ns. An unknown id gives -1.
  return s ? static_cast<int64_t>(s->minDelay) * 1000 : -1;
}

int64_t SensorManager::getSensorMaxDelayNs(int sensorId) {
  std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
  const sensor_t* s = findSensor(sensorId);
  return s ? static_cast<int64_t>(s->maxDelay) * 1000 : -1;
}

bool SensorManager::bestBatchParams(int32_t sensorId, BatchParams* out) {
  std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
  auto it = mActivationInfo.find(sensorId);
  if (it == mActivationInfo.end()) return false;
  *out = it->second.bestBatchParams;
  return true;
}

// --- arbitration -------------------------------------------------------------

int SensorManager::batch(SensorConnection* connection, int32_t sensorId, int64_t samplingPeriodNs,
                         int64_t maxBatchReportLatencyNs) {
  std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
  if (const sensor_t* s = findSensor(sensorId)) {
    // Example: minDelay 5000 raises a 1 ms request to 5 ms. A limit below 1 turns that bound off.
    if (s->minDelay >= 1 && samplingPeriodNs < static_cast<int64_t>(s->minDelay) * 1000) {
      ALOGI("Correct mindelay: %" PRId64 " to avoid invalid sampling timer setting\n",
            samplingPeriodNs);
      samplingPeriodNs = static_cast<int64_t>(s->minDelay) * 1000;
    }
    if (s->maxDelay >= 1 && samplingPeriodNs > static_cast<int64_t>(s->maxDelay) * 1000) {
      ALOGI("Correct maxdelay: %" PRId64 " to avoid invalid sampling timer setting\n",
            samplingPeriodNs);
      samplingPeriodNs = static_cast<int64_t>(s->maxDelay) * 1000;
    }
  }
  auto it = mActivationInfo.find(sensorId);
  if (it == mActivationInfo.end()) {
    ALOGE("\tbatch >>>ERROR: handle: %d not found, sensor may load fail", sensorId);
    return -1;
  }
  Info& info = it->second;
  // A second batch from the same connection replaces its earlier request.
  info.batchParams[connection] = BatchParams{0, samplingPeriodNs, maxBatchReportLatencyNs};

  BatchParams previous = info.bestBatchParams;
  info.selectBatchParams(*this);
  const BatchParams& best = info.bestBatchParams;
  // When the best parameters are unchanged, the hardware is not touched and 0 is returned.
  if (best == previous) return 0;

  int err = mContext ? mContext->batch(sensorId, 0, best.batchDelay, best.batchTimeout) : 0;
  if (err < 0) {
    ALOGE("batch failed %d %d %" PRId64 " %" PRId64 " err = %d", sensorId, best.flags,
          best.batchDelay, best.batchTimeout, err);
    // On failure this connection's request is dropped and the best values go back to those of the
    // remaining clients; the error is returned.
    info.removeBatchParamsForIdent(connection);
    info.selectBatchParams(*this);
  }
  return err;
}

int SensorManager::activate(SensorConnection* connection, int32_t sensorId, bool enabled) {
  std::lock_guard<std::recursive_mutex> infoLock(mInfoLock);
  bool disabledClient;
  {
    std::lock_guard<std::mutex> lock(mLock);
    // The connection's active-handle set changes before the checks below, so it keeps the change
    // even when activation is then refused.
    if (enabled) connection->addActiveHandle(static_cast<uint32_t>(sensorId));
    else connection->removeActiveHandle(static_cast<uint32_t>(sensorId));
    disabledClient = isClientDisabledLocked(connection);
  }
  auto it = mActivationInfo.find(sensorId);
  if (it == mActivationInfo.end()) {
    ALOGE("\tactivate >>>ERROR: handle: %d not found, sensor may load fail", sensorId);
    return -1;
  }
  Info& info = it->second;

  if (enabled) {
    if (disabledClient) {
      ALOGE("activate, isClientDisabledLocked(%p):true, handle:%d", connection, sensorId);
      return -1;
    }
    // batch has to come first because it creates the entry. Without one, the call returns 0 and
    // the hardware is not touched.
    if (!info.batchParams.count(connection)) {
      ALOGE("\tactivate >>>ERROR: activate called without batch");
      return 0;
    }
    // Only the first requesting client switches the hardware on.
    if (info.numActiveClients(*this) != 1) return 0;
  } else {
    if (!info.batchParams.count(connection)) return 0;
    info.removeBatchParamsForIdent(connection);
    info.selectBatchParams(*this);
    // Example: two clients at 10 ms and 50 ms; when the 10 ms client disables, the sensor is
    // batched again at 50 ms and stays on.
    if (info.numActiveClients(*this) > 0) {
      // Other clients remain: reprogram for them, the sensor stays on.
      if (mContext)
        mContext->batch(sensorId, 0, info.bestBatchParams.batchDelay,
                        info.bestBatchParams.batchTimeout);
      return 0;
    }
    // When the last entry belonged to a disabled client, the hardware is left as it is.
    if (disabledClient) return 0;
  }

  int err = mContext ? mContext->activate(sensorId, enabled) : 0;
  if (err != 0) {
    ALOGE("activate Error %s sensor %d", enabled ? "activating" : "disabling", sensorId);
    // Only a failed enable removes the request; for a failed disable, the entry was already
    // removed above.
    if (enabled) {
      info.removeBatchParamsForIdent(connection);
      info.selectBatchParams(*this);
    }
  }
  return err;
}

int SensorManager::flush(SensorConnection*, int32_t sensorId) {
  // Returns -1 when no context is attached; the connection argument is not used.
  return mContext ? mContext->flush(sensorId) : -1;
}

int SensorManager::setEvent(sensors_event_t* event, int driverIndex) {
  if (mContext) mContext->setEvent(event, driverIndex);
  return 0;
}

// --- event path --------------------------------------------------------------

int SensorManager::pollEvent(sensors_event_t* data, int count) {
  // Caps one call at kMaxPollEvents events; a count of zero or less returns 0 without polling.
  count = std::min(count, kMaxPollEvents);
  if (count <= 0 || !mContext) return 0;
  // The caller's array is the scratch array: events the framework does not
  // get are overwritten as the framework's events are packed to the front.
  for (;;) {
    int n = mContext->pollEvent(data, count);
    // A context failure is reported as 0 events, not as an error.
    if (n < 0) return 0;
    int delivered = parsePollData(data, data, n);
    // When every polled event went to internal clients or was filtered out, polling repeats, so a
    // successful return always carries events for the native connection.
    if (delivered > 0) return delivered;
  }
}

namespace {

// Active-set lookups for a run of events, remembering the last answer: events
// of one sensor come in runs.
class ActiveLookup {
 public:
  explicit ActiveLookup(const SensorConnection* c) : mConnection(c) {}
  bool operator()(int32_t sensorId) {
    if (sensorId != mLastId) {
      mLastId = sensorId;
      mLastAnswer = mConnection->hasHandleIndexOf(static_cast<uint32_t>(sensorId));
    }
    return mLastAnswer;
  }

 private:
  const SensorConnection* mConnection;
  // INT32_MIN as the starting id makes the first lookup always ask the connection.
  int32_t mLastId = INT32_MIN;
  bool mLastAnswer = false;
};

}  // namespace

int SensorManager::parsePollData(sensors_event_t* out, const sensors_event_t* events, int n) {
  // Lock order: mDeliverLock, then mInfoLock, then mLock. Internal drivers'
  // setEvent runs with only mDeliverLock held, so a driver may call back into
  // activate or batch from there.
  std::lock_guard<std::mutex> deliver(mDeliverLock);
  // mInternalEvents is reused across calls, and mDeliverLock keeps two deliveries from sharing it.
  mInternalEvents.clear();
  int delivered = 0;
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Internal clients first: out may be the events array itself, and packing
    // the framework's events overwrites the others. Their events are copied
    // out and handed over once the connections are no longer locked.
    for (SensorConnection* connection : mConnections) {
      // The native connection is skipped here and served last, after every copy has been taken.
      if (connection == mNativeConnection) continue;
      if (connection == mDirectConnection) {
        // The direct channels take their events here, one at a time; their
        // manager only tries its lock, so this never waits for a request.
        DirectChannelManager* direct = DirectChannelManager::peekInstance();
        if (direct == nullptr) continue;
        ActiveLookup active(connection);
        // Meta-data events such as flush answers never go to direct channels.
        for (int i = 0; i < n; ++i)
          if (events[i].type != SENSOR_TYPE_META_DATA && active(events[i].sensor - 1))
            direct->sendDirectReportEvent(&events[i], 1);
        continue;
      }
      ActiveLookup active(connection);
      for (int i = 0; i < n; ++i) {
        const sensors_event_t& e = events[i];
        if (e.type == SENSOR_TYPE_META_DATA || !active(e.sensor - 1)) continue;
        // The copy carries the zero-based id and the connection's module number, which becomes the
        // driver index passed to setEvent.
        InternalEvent internal{connection->getMoudle(), e};
        internal.event.sensor = e.sensor - 1;
        mInternalEvents.push_back(internal);
      }
    }
    if (mNativeConnection && mConnections.count(mNativeConnection)) {
      ActiveLookup active(mNativeConnection);
      for (int i = 0; i < n; ++i) {
        const sensors_event_t& e = events[i];
        // Meta-data events always reach the native connection; other events reach it only for
        // sensors it has active.
        if (e.type != SENSOR_TYPE_META_DATA && !active(e.sensor - 1)) continue;
        // delivered never passes i, so packing only writes over slots already read; a copy onto
        // the same slot is skipped.
        if (&out[delivered] != &e) out[delivered] = e;
        ++delivered;
      }
    }
  }
  // Each copy goes to the context with its module as the driver index. A module outside the slot
  // range is logged there and dropped.
  if (mContext)
    for (InternalEvent& internal : mInternalEvents) mContext->setEvent(&internal.event, internal.module);
  return delivered;
}
