// IBase::debug: the handle checks, the command language (DebugCommands.cpp)
// and the reply written to the caller's descriptor.
#define LOG_TAG "PQ"
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <log/log.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DebugCommands.h"
#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// Keeps SIGPIPE away from this thread while the reply is written: a reader
// that has gone (a dump tool that timed out) makes the write fail with EPIPE
// instead of ending the process. The process-wide disposition is the host's
// and stays as it is; a SIGPIPE raised by our own write is taken off the
// thread before its mask is restored.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&mPipe);
    sigaddset(&mPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &mPipe, &mOld);
    sigset_t pending;
    sigpending(&pending);
    mWasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    if (mRaised && !mWasPending) {
      const timespec now = {0, 0};
      while (sigtimedwait(&mPipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &mOld, nullptr);
  }
  void raised() { mRaised = true; }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t mPipe;
  sigset_t mOld;
  bool mWasPending = false;
  bool mRaised = false;
};

// Writes the whole text: 0, or the error number of the write that failed.
int writeAll(int fd, const std::string& text) {
  SigpipeBlock block;
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) block.raised();
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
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
  if (int error = writeAll(out, runDebugCommands(*this, words) + "\n")) {
    ALOGE("[PQ_SERVICE] debug reply not written: %s", strerror(error));
  }
  return ::android::hardware::Void();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
