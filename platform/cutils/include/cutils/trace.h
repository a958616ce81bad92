/* Android trace sections (libcutils). A section is written to the kernel's trace
 * marker as "B|<pid>|<name>" and closed with "E|<pid>", only while one of its
 * tags is enabled in the property "debug.atrace.tags.enableflags" (a number,
 * hex with 0x). Without a trace marker nothing is written. */
#ifndef KV_CUTILS_TRACE_H
#define KV_CUTILS_TRACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ATRACE_TAG_NEVER 0
#define ATRACE_TAG_GRAPHICS (1ull << 1)
#define ATRACE_TAG_HAL (1ull << 11)
#define ATRACE_TAG_POWER (1ull << 17)

#define ATRACE_TAGS_PROPERTY "debug.atrace.tags.enableflags"
/* Handset paths of the trace marker, in search order. */
#define ATRACE_MARKER_PATH "/sys/kernel/tracing/trace_marker"
#define ATRACE_MARKER_DEBUGFS_PATH "/sys/kernel/debug/tracing/trace_marker"

/* The enabled tags, read from the property at each call. */
uint64_t atrace_get_enabled_tags(void);
/* Non-zero when any of `tags` is enabled. */
uint64_t atrace_is_tag_enabled(uint64_t tags);
void atrace_begin(uint64_t tags, const char* name);
void atrace_end(uint64_t tags);

#ifdef __cplusplus
}
#endif

#endif
