#include "DaemonRequest.h"

#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <new>

#include "powerc_handover.h"

namespace vendor::korvalen::hardware::power::V2_0::implementation {

namespace {

// The payload follows the record in the same allocation, aligned for any
// record.
constexpr size_t kPayloadOffset =
    (sizeof(PowerRequest) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

void freeReply(PowerReply* reply) {
  if (!reply) return;
  free(reply->payload);
  free(reply);
}

// Runs once the daemon can no longer read the request: at once, or after a
// late answer (whose reply nobody reads any more).
void releaseRequest(void* request, void* lateReply) {
  freeReply(static_cast<PowerReply*>(lateReply));
  free(request);
}

PowerRequest* makeRequest(int32_t type, const void* payload, size_t size) {
  auto* block = static_cast<unsigned char*>(malloc(kPayloadOffset + size));
  if (!block) return nullptr;
  memcpy(block + kPayloadOffset, payload, size);
  return new (block) PowerRequest{type, block + kPayloadOffset};
}

}  // namespace

DaemonRequest::DaemonRequest(int32_t type, const void* payload, size_t size) {
  PowerRequest* request = makeRequest(type, payload, size);
  if (!request) return;
  void* reply = nullptr;
  if (powerd_msg_handover(request, releaseRequest, &reply) == 0)
    mReply = static_cast<PowerReply*>(reply);
}

DaemonRequest::~DaemonRequest() { freeReply(mReply); }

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
