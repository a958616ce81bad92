// What the daemon keeps between requests: the requests it saw, the scenarios,
// the screen state and the query answers; and what one request does to them.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "powerd/power_daemon.h"

namespace kv::outside {

class PowerdBook {
 public:
  // Follows the request record at `address` (null: a message without one),
  // records the request with its wire bytes, applies it, logs what the
  // hardware would get and returns the malloc'ed reply record (null when
  // there was no record to answer).
  void* handle(const std::vector<uint8_t>& wire, const void* address);
  // Records a request that is not acted on (fault modes).
  void record(const std::vector<uint8_t>& wire, const void* address);

  std::vector<PowerdRequestSeen> requests() const;
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();
  void setQueryAnswer(int32_t cmd, int32_t value);
  std::vector<PowerdScenario> scenarios() const;
  bool screenOn() const;

 private:
  PowerdRequestSeen seen(const std::vector<uint8_t>& wire, const void* address) const;
  void* apply(const PowerdRequestSeen& request);  // under mutex_

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<PowerdRequestSeen> requests_;
  std::map<int32_t, PowerdScenario> scenarios_;
  std::map<int32_t, int32_t> answers_;
  int32_t nextHandle_ = 1;
  bool screenOn_ = true;
};

}  // namespace kv::outside
