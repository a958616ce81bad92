/*
 * Stands in for imsg_log_write in tests. Each call formats its text into a 1024-byte buffer and
 * appends the level, the tag (empty when null) and the text to a process-wide list under one
 * mutex. teeLogLines returns a copy, so teeLogHas searches a snapshot without holding the lock.
 */
#include "TeeLogRecorder.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>

namespace capi_test {
namespace {
std::mutex gLock;
std::vector<TeeLogLine> gLines;
}  // namespace

std::vector<TeeLogLine> teeLogLines() {
  std::lock_guard<std::mutex> guard(gLock);
  return gLines;
}

void clearTeeLog() {
  std::lock_guard<std::mutex> guard(gLock);
  gLines.clear();
}

bool teeLogHas(const std::string& tag, const std::string& text) {
  for (const TeeLogLine& line : teeLogLines()) {
    if (line.tag == tag && line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace capi_test

extern "C" int imsg_log_write(int level, const char* tag, const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> guard(capi_test::gLock);
  capi_test::gLines.push_back({level, tag != nullptr ? tag : "", text});
  return n;
}
