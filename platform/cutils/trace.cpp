// Trace sections into the handset's trace marker.
#include <cutils/trace.h>

#include <cutils/properties.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "kv/path.h"

namespace {

// Tries the tracefs marker, then the debugfs one, and writes only to the first that opens. A write
// interrupted by a signal is retried.
void writeMarker(const char* text, int length) {
  if (length <= 0) return;
  for (const char* path : {ATRACE_MARKER_PATH, ATRACE_MARKER_DEBUGFS_PATH}) {
    int fd = kv_open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n;
    do {
      n = write(fd, text, static_cast<size_t>(length));
    } while (n < 0 && errno == EINTR);
    close(fd);
    return;
  }
}

}  // namespace

extern "C" uint64_t atrace_get_enabled_tags(void) {
  char value[PROPERTY_VALUE_MAX];
  // Any value that is not wholly a number in base 0 (decimal, 0x hex or leading-0 octal) means no
  // tags.
  if (property_get(ATRACE_TAGS_PROPERTY, value, "0") <= 0) return 0;
  char* end = nullptr;
  errno = 0;
  unsigned long long tags = strtoull(value, &end, 0);
  if (errno != 0 || end == value || *end != '\0') return 0;
  return tags;
}

extern "C" uint64_t atrace_is_tag_enabled(uint64_t tags) { return atrace_get_enabled_tags() & tags; }

extern "C" void atrace_begin(uint64_t tags, const char* name) {
  if (!name || !atrace_is_tag_enabled(tags)) return;
  char line[1024];
  int n = snprintf(line, sizeof line, "B|%d|%s", static_cast<int>(getpid()), name);
  // snprintf returns the untruncated length. Clamping to 1023 sends only the bytes actually in the
  // buffer.
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  writeMarker(line, n);
}

extern "C" void atrace_end(uint64_t tags) {
  if (!atrace_is_tag_enabled(tags)) return;
  char line[32];
  // "E|" plus a pid fits easily in 32 bytes.
  int n = snprintf(line, sizeof line, "E|%d", static_cast<int>(getpid()));
  writeMarker(line, n);
}
