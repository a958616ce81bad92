// liblog for the host: lines in logcat's "threadtime" layout on stderr, or
// appended to the file named by KV_LOG_FILE, plus an in-process capture for tests.
#include <android/log.h>
#include <cutils/properties.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kv/logcapture.h"

namespace {

// gLock guards every global below. __android_log_write holds it through both capture and emit, so
// lines from different threads never interleave and destination() never reopens the file
// concurrently.
std::mutex gLock;
bool gCapturing = false;
// Created by the first LogCapture and only cleared, not deleted, when a capture ends. Entries are
// appended only while gCapturing is true.
std::vector<kv::LogEntry>* gCaptured = nullptr;
std::string gFilePath;
// gFileFd belongs to the path in gFilePath; -1 means nothing is open or the last open failed.
int gFileFd = -1;

// Indexed by priority value: 0 and 1 (UNKNOWN, DEFAULT) give '?', 2 gives 'V', up to 8 giving 'S'.
// Anything outside 0..8 also gives '?'.
char priorityLetter(int prio) {
  static const char letters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? letters[prio] : '?';
}

// The priority a level letter names (V, D, I, W, E, F, S in either case); 0 for none.
int priorityOfLetter(char c) {
  // Clearing bit 0x20 upper-cases an ASCII letter, so 'w' matches 'W' and yields WARN (5).
  // Starting at VERBOSE keeps the '?' entries from ever matching.
  for (int p = ANDROID_LOG_VERBOSE; p <= ANDROID_LOG_SILENT; ++p)
    if (priorityLetter(p) == (c & ~0x20)) return p;
  return 0;
}

// KV_LOG_LEVEL is read on every message, so a change takes effect at once. Unset, empty or an
// unknown letter lets everything from VERBOSE through; "W" gives 5 and hides DEBUG (3).
int minPriority() {
  const char* level = getenv("KV_LOG_LEVEL");
  if (!level || !*level) return ANDROID_LOG_VERBOSE;
  int p = priorityOfLetter(level[0]);
  return p ? p : ANDROID_LOG_VERBOSE;
}

// Destination descriptor: the KV_LOG_FILE file (opened once per path) or stderr.
int destination() {
  const char* path = getenv("KV_LOG_FILE");
  if (!path || !*path) return STDERR_FILENO;
  // Reopens when nothing is open or KV_LOG_FILE names another path. A failed open leaves -1, so
  // the open is retried on the next message and this one goes to stderr.
  if (gFileFd < 0 || gFilePath != path) {
    if (gFileFd >= 0) close(gFileFd);
    gFileFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    gFilePath = path;
  }
  return gFileFd >= 0 ? gFileFd : STDERR_FILENO;
}

// One output line per line of text; trailing newlines end the message and open
// no empty line, as logcat shows it.
void emit(int prio, const char* tag, const char* text) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  char prefix[128];
  // "%-8s" pads short tags ("Tag" becomes "Tag     "). A very long tag is cut where the 128-byte
  // prefix ends.
  snprintf(prefix, sizeof prefix, "%02d-%02d %02d:%02d:%02d.%03ld %5d %5ld %c %-8s: ",
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
           ts.tv_nsec / 1000000, static_cast<int>(getpid()),
           static_cast<long>(syscall(SYS_gettid)), priorityLetter(prio), tag);
  // Dropping the trailing newlines first turns "first\nsecond\n\n" into two lines, not three. An
  // empty text still gives one line holding only the prefix.
  std::string body(text);
  while (!body.empty() && body.back() == '\n') body.pop_back();
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t nl = body.find('\n', start);
    out += prefix;
    out.append(body, start, nl == std::string::npos ? std::string::npos : nl - start);
    out += '\n';
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  int fd = destination();
  const char* data = out.data();
  size_t left = out.size();
  // Loops because write may take only part of the buffer. On an error or a zero return the rest of
  // the message is dropped.
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  if (!tag) tag = "";
  if (!text) text = "";
  std::lock_guard<std::mutex> lock(gLock);
  // Capture comes before the level check, so tests see messages that KV_LOG_LEVEL hides. SILENT is
  // never printed, and the return value is 1 either way.
  if (gCapturing) gCaptured->push_back({prio, tag, text});
  if (prio >= minPriority() && prio < ANDROID_LOG_SILENT) emit(prio, tag, text);
  return 1;
}

extern "C" int __android_log_is_loggable(int prio, const char* tag, int default_prio) {
  int lowest = 0;
  char value[PROPERTY_VALUE_MAX];
  if (tag && *tag) {
    std::string name = std::string("log.tag.") + tag;
    // A tag whose property name is over the limit is not looked up and falls back to "log.tag". A
    // value whose first letter is unknown also gives 0 and falls through. For example, "s" gives
    // SILENT (8), so ERROR (6) is not loggable.
    if (name.size() <= KV_PROPERTY_NAME_LIMIT && property_get(name.c_str(), value, "") > 0)
      lowest = priorityOfLetter(value[0]);
  }
  if (!lowest && property_get("log.tag", value, "") > 0) lowest = priorityOfLetter(value[0]);
  if (!lowest) lowest = default_prio;
  return prio >= lowest && prio < ANDROID_LOG_SILENT;
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  char buf[1024];  // liblog's message limit; longer messages are cut, as on a handset
  vsnprintf(buf, sizeof buf, fmt, ap);
  return __android_log_write(prio, tag, buf);
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return r;
}

// Without fmt, the condition text is logged instead. The message is logged as FATAL through the
// normal path (captured and printed unless KV_LOG_LEVEL is S), then the process aborts.
extern "C" void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...) {
  char buf[1024];
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
  } else {
    snprintf(buf, sizeof buf, "Assertion failed: %s", cond ? cond : "");
  }
  __android_log_write(ANDROID_LOG_FATAL, tag, buf);
  abort();
}

namespace kv {

// The capture state is global: a new LogCapture drops whatever an earlier one collected, and
// destroying any capture stops recording for all of them.
LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gCaptured) gCaptured = new std::vector<LogEntry>();
  gCaptured->clear();
  gCapturing = true;
}

LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> lock(gLock);
  gCapturing = false;
  gCaptured->clear();
}

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard<std::mutex> lock(gLock);
  return *gCaptured;
}

// Match is exact, trailing newlines included, since captured text is stored as formatted.
bool LogCapture::contains(int priority, const std::string& tag, const std::string& text) const {
  std::lock_guard<std::mutex> lock(gLock);
  for (const LogEntry& e : *gCaptured)
    if (e.priority == priority && e.tag == tag && e.text == text) return true;
  return false;
}

size_t LogCapture::count(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(gLock);
  size_t n = 0;
  for (const LogEntry& e : *gCaptured)
    if (e.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(gLock);
  gCaptured->clear();
}

}  // namespace kv
