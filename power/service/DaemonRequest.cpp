#include "DaemonRequest.h"

#include <stdlib.h>
#include <string.h>

#include "power/powerc.h"

namespace vendor::korvalen::hardware::power::V2_0::implementation {

DaemonRequest::DaemonRequest(int32_t type, void* payload) {
  PowerRequest request{type, payload};
  void* reply = nullptr;
  if (power_msg(&request, &reply) == 0) mReply = static_cast<PowerReply*>(reply);
}

DaemonRequest::~DaemonRequest() {
  if (!mReply) return;
  free(mReply->payload);
  free(mReply);
}

int32_t DaemonRequest::payloadWord(int n, int32_t otherwise) const {
  const void* p = payload();
  if (!p) return otherwise;
  // The payload's size is the daemon's business; the words read are those the
  // reply of this request type carries.
  int32_t word;
  memcpy(&word, static_cast<const char*>(p) + n * sizeof(int32_t), sizeof word);
  return word;
}

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
