// One request to the power daemon through power_msg: the request record on the
// caller's stack, and the reply records the daemon allocated, freed when the
// request goes out of scope whatever the caller read.
#pragma once

#include <stdint.h>

#include "power/power_request.h"

namespace vendor::korvalen::hardware::power::V2_0::implementation {

class DaemonRequest {
 public:
  // Sends at once; the payload must live until the constructor returns.
  DaemonRequest(int32_t type, void* payload);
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
