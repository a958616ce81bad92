// IBase::debug: the handle checks and the reply. The command language of the
// dump tools is not served by this build; the reply says so.
#define LOG_TAG "PQ"
#include <log/log.h>
#include <unistd.h>

#include <string>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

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
  std::string reply = options.size() == 0 ? "PQService: no debug command given\n"
                                          : "PQService: debug commands are not supported by this build\n";
  const char* data = reply.data();
  size_t left = reply.size();
  while (left > 0) {
    ssize_t n = write(out, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return ::android::hardware::Void();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
