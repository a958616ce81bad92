/* libframeperf: frame-timing notifications from the framework's frame hint
 * manager. Each call is written to the log under "libframeperf" with its
 * arguments and returns the library's call number (1, 2, ...). */
#ifndef KV_FRAMEPERF_H
#define KV_FRAMEPERF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t fbcNotifyIntendedVsync(int32_t frameId, int64_t vsyncTimeNs);
int32_t fbcNotifyNoRender(int64_t frameTimeNs);
int32_t fbcNotifyDrawStart(int64_t drawStartNs);
int32_t fbcNotifyFrameComplete(int32_t frameId, int32_t dropped, int32_t flags, int64_t completeNs);

#ifdef __cplusplus
}
#endif

#endif
