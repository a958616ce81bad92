/*
 * Keeps the daemon's record of requests and the state they change, all under one mutex. Both
 * handle and record first copy the request record and its payload out of the client's memory
 * through seen, before the lock is taken; handle then applies the copy, changing scenarios, the
 * screen flag or answering a query, and returns a malloc'ed PowerReply whose payload, when there
 * is one, is malloc'ed too. Readers get copies under the same mutex, and waitForRequests wakes on
 * each request recorded.
 */
#include "powerd_book.h"

#include <android/log.h>
#include <stdlib.h>
#include <string.h>

#include "power/power_request.h"

namespace kv::outside {
namespace {

constexpr const char* kTag = "powerhald";

#define POWERD_LOGI(...) ((void)__android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__))

// Bytes to copy from a request's payload pointer, chosen by request type; 0 means nothing is
// copied and the seen payload stays empty.
size_t payloadSize(int32_t type) {
  switch (type) {
    case POWER_REQ_HINT:
    case POWER_REQ_CUS_HINT:
      return sizeof(PowerHintRequest);
    case POWER_REQ_APP_STATE:
      return sizeof(PowerAppState);
    case POWER_REQ_QUERY:
      return sizeof(PowerQuery);
    case POWER_REQ_SCN_REG:
    case POWER_REQ_SCN_CONFIG:
    case POWER_REQ_SCN_UNREG:
    case POWER_REQ_SCN_ENABLE:
    case POWER_REQ_SCN_DISABLE:
    case POWER_REQ_SCN_ULTRA_CFG:
      return sizeof(ScnRequest);
    default:  // screen off/on carry nothing that is read; unknown types neither
      return 0;
  }
}

// Missing bytes stay zero and extra bytes are dropped, so an empty payload gives a zeroed record,
// e.g. scenario handle 0 and params 0.
template <typename T>
T as(const std::vector<uint8_t>& bytes) {
  T v{};
  if (bytes.empty()) return v;
  memcpy(&v, bytes.data(), bytes.size() < sizeof v ? bytes.size() : sizeof v);
  return v;
}

// Null when malloc fails; the reply then carries a null payload.
template <typename T>
T* allocate(const T& value) {
  T* p = static_cast<T*>(malloc(sizeof(T)));
  if (p) *p = value;
  return p;
}

}  // namespace

// Without an address the type stays -1 and the payload empty; a null payload pointer or a size-0
// type also leaves the payload empty.
PowerdRequestSeen PowerdBook::seen(const std::vector<uint8_t>& wire, const void* address) const {
  PowerdRequestSeen r;
  r.wire = wire;
  if (!address) return r;
  // The client is this process: the record and its payload are its memory.
  const auto* request = static_cast<const PowerRequest*>(address);
  r.type = request->type;
  const size_t size = payloadSize(r.type);
  if (size && request->payload) {
    const auto* p = static_cast<const uint8_t*>(request->payload);
    r.payload.assign(p, p + size);
  }
  return r;
}

void PowerdBook::record(const std::vector<uint8_t>& wire, const void* address) {
  PowerdRequestSeen r = seen(wire, address);
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(r));
  arrived_.notify_all();
}

void* PowerdBook::handle(const std::vector<uint8_t>& wire, const void* address) {
  PowerdRequestSeen r = seen(wire, address);
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a message with a request record is applied and answered; without one the reply is null,
  // but the request is still recorded.
  void* reply = address ? apply(r) : nullptr;
  if (!address) POWERD_LOGI("message without a request record (%zu bytes)", wire.size());
  requests_.push_back(std::move(r));
  arrived_.notify_all();
  return reply;
}

void* PowerdBook::apply(const PowerdRequestSeen& r) {
  void* payload = nullptr;
  // Read for every type, but only the scenario cases use scn and found; for other types these are
  // fields overlaid on unrelated bytes.
  const auto scn = as<ScnRequest>(r.payload);
  auto found = scenarios_.find(scn.handle);
  switch (r.type) {
    case POWER_REQ_HINT:
    case POWER_REQ_CUS_HINT: {
      const auto h = as<PowerHintRequest>(r.payload);
      POWERD_LOGI("%s hint %d data 0x%x: boost cpu/gpu for the hint", r.type == POWER_REQ_HINT ? "power" : "custom",
                  h.hint, static_cast<unsigned>(h.data));
      break;
    }
    case POWER_REQ_APP_STATE: {
      auto a = as<PowerAppState>(r.payload);
      // Forces termination so the %s below cannot run past either array.
      a.packName[sizeof a.packName - 1] = '\0';
      a.actName[sizeof a.actName - 1] = '\0';
      POWERD_LOGI("app %s/%s pid %d state %d: apply the app's profile", a.packName, a.actName, a.pid, a.state);
      break;
    }
    case POWER_REQ_QUERY: {
      auto q = as<PowerQuery>(r.payload);
      auto answer = answers_.find(q.cmd);
      // The answer is written into the copy of the query, and that copy is the reply's payload;
      // unknown commands get -1.
      q.value = answer == answers_.end() ? -1 : answer->second;
      POWERD_LOGI("query cmd %d param %d: answer %d", q.cmd, q.param, q.value);
      payload = allocate(q);
      break;
    }
    case POWER_REQ_SCN_REG: {
      PowerdScenario s;
      // Handles start at 1 and only grow, so an unregistered handle is never given out again.
      s.handle = nextHandle_++;
      s.pid = scn.param1;
      s.uid = scn.param2;
      scenarios_[s.handle] = s;
      POWERD_LOGI("scenario %d registered for pid %d uid %d", s.handle, s.pid, s.uid);
      payload = allocate(s.handle);
      break;
    }
    case POWER_REQ_SCN_CONFIG:
    case POWER_REQ_SCN_ULTRA_CFG:
      if (found == scenarios_.end()) {
        POWERD_LOGI("scenario %d unknown: config cmd %d ignored", scn.handle, scn.cmd);
        break;
      }
      // A repeated cmd replaces its earlier four params.
      found->second.config[scn.cmd] = {scn.param1, scn.param2, scn.param3, scn.param4};
      POWERD_LOGI("scenario %d %s cmd %d = {%d, %d, %d, %d}", scn.handle,
                  r.type == POWER_REQ_SCN_CONFIG ? "config" : "ultra config", scn.cmd, scn.param1,
                  scn.param2, scn.param3, scn.param4);
      break;
    case POWER_REQ_SCN_UNREG:
      POWERD_LOGI("scenario %d unregistered%s", scn.handle, found == scenarios_.end() ? " (unknown)" : "");
      if (found != scenarios_.end()) scenarios_.erase(found);
      break;
    case POWER_REQ_SCN_ENABLE:
    case POWER_REQ_SCN_DISABLE: {
      const bool enable = r.type == POWER_REQ_SCN_ENABLE;
      if (found == scenarios_.end()) {
        POWERD_LOGI("scenario %d unknown: %s ignored", scn.handle, enable ? "enable" : "disable");
        break;
      }
      found->second.enabled = enable;
      // Disabling keeps the last timeout.
      if (enable) found->second.timeoutMs = scn.timeout;
      POWERD_LOGI("scenario %d %s (timeout %d ms): %s its %zu settings", scn.handle,
                  enable ? "enabled" : "disabled", scn.timeout, enable ? "apply" : "restore",
                  found->second.config.size());
      break;
    }
    case POWER_REQ_SCREEN_OFF:
    case POWER_REQ_SCREEN_ON:
      // Only the flag changes; no scenario's enabled state is touched here.
      screenOn_ = r.type == POWER_REQ_SCREEN_ON;
      POWERD_LOGI("screen %s: %s all scenarios", screenOn_ ? "on" : "off", screenOn_ ? "restore" : "disable");
      break;
    default:
      POWERD_LOGI("request type %d unknown: ignored", r.type);
      break;
  }
  // Every applied request, unknown types included, gets a reply echoing its type; the payload is
  // non-null only for queries and registrations. If this malloc fails, the payload is freed and
  // null returned.
  auto* reply = static_cast<PowerReply*>(malloc(sizeof(PowerReply)));
  if (!reply) {
    free(payload);
    return nullptr;
  }
  reply->type = r.type;
  reply->payload = payload;
  return reply;
}

std::vector<PowerdRequestSeen> PowerdBook::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool PowerdBook::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // True once the count is reached within the timeout; the count covers everything recorded since
  // the last clearRequests.
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void PowerdBook::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void PowerdBook::setQueryAnswer(int32_t cmd, int32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[cmd] = value;
}

// Comes out ordered by handle, as the map is.
std::vector<PowerdScenario> PowerdBook::scenarios() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<PowerdScenario> out;
  for (const auto& [handle, s] : scenarios_) out.push_back(s);
  return out;
}

bool PowerdBook::screenOn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screenOn_;
}

}  // namespace kv::outside
