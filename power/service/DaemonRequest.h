// One request to the power daemon: the request record and a copy of its
// payload handed over to the exchange (the daemon reads them by address, even
// after the wait for its answer ended), and the reply records the daemon
// allocated, freed when the request goes out of scope whatever the caller read.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "power/power_request.h"

namespace vendor::korvalen::hardware::power::V2_0::implementation {

class DaemonRequest {
 public:
  // Sends at once; the payload is copied.
  template <typename Payload>
  DaemonRequest(int32_t type, const Payload& payload) : DaemonRequest(type, &payload, sizeof payload) {
    static_assert(!std::is_pointer_v<Payload>, "the payload record itself, not its address");
  }
  DaemonRequest(int32_t type, const void* payload, size_t size);
  ~DaemonRequest();
  DaemonRequest(const DaemonRequest&) = delete;
  DaemonRequest& operator=(const DaemonRequest&) = delete;

  // The reply payload, or null without a reply or without a payload.
  const void* payload() const { return mReply ? mReply->payload : nullptr; }
  // The n-th int32 of the reply payload, or `otherwise` without one.
  int32_t payloadWord(int n, int32_t otherwise) const;

 private:
  PowerReply* mReply = nullptr;
};

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
