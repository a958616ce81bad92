/* libframeperf: records each frame-timing notification in the log. */
#include "framehint_libs/frameperf.h"

#include <inttypes.h>

#include "call_log.h"

/* Tag under which every line from this library is logged. */
static const char kTag[] = "libframeperf";
/* One counter serves all four notifications, so numbering runs across them: an intended vsync
   followed by a draw start returns 1, then 2. */
static _Atomic int32_t gCalls;

/* Logs for example fbcNotifyIntendedVsync(3, 1000) and returns the call number; arguments are
   logged but not checked. */
CALL_LOG_EXPORT int32_t fbcNotifyIntendedVsync(int32_t frameId, int64_t vsyncTimeNs) {
  return call_log_record(kTag, &gCalls, "fbcNotifyIntendedVsync(%" PRId32 ", %" PRId64 ")",
                         frameId, vsyncTimeNs);
}

CALL_LOG_EXPORT int32_t fbcNotifyNoRender(int64_t frameTimeNs) {
  return call_log_record(kTag, &gCalls, "fbcNotifyNoRender(%" PRId64 ")", frameTimeNs);
}

CALL_LOG_EXPORT int32_t fbcNotifyDrawStart(int64_t drawStartNs) {
  return call_log_record(kTag, &gCalls, "fbcNotifyDrawStart(%" PRId64 ")", drawStartNs);
}

/* dropped and flags are logged as plain integers, with no meaning given to them here. */
CALL_LOG_EXPORT int32_t fbcNotifyFrameComplete(int32_t frameId, int32_t dropped, int32_t flags,
                                               int64_t completeNs) {
  return call_log_record(kTag, &gCalls,
                         "fbcNotifyFrameComplete(%" PRId32 ", %" PRId32 ", %" PRId32 ", %" PRId64 ")",
                         frameId, dropped, flags, completeNs);
}
