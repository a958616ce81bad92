// IBase::debug: the handle checks, the command language (DebugCommands.cpp)
// and the reply written to the caller's descriptor.
#define LOG_TAG "PQ"
#include <errno.h>
#include <log/log.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DebugCommands.h"
#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

void writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

Return<void> PictureQuality::debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) {
  const native_handle_t* handle = fd.getNativeHandle();
  if (handle == nullptr) {
    ALOGE("bad handle:%p", handle);
    return ::android::hardware::Void();
  }
  if (handle->numFds != 1) {
    ALOGE("bad handle:%p numFds:%d", handle, handle->numFds);
    return ::android::hardware::Void();
  }
  const int out = handle->data[0];
  if (out < 0) {
    ALOGE("bad handle:%p numFds:%d fd:%d < 0", handle, handle->numFds, out);
    return ::android::hardware::Void();
  }
  ALOGD("[PQ_SERVICE] PQ interface debug function");
  std::vector<std::string> words;
  words.reserve(options.size());
  for (const hidl_string& option : options) words.emplace_back(option.c_str(), option.size());
  writeAll(out, runDebugCommands(*this, words) + "\n");
  return ::android::hardware::Void();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
