// Reading and writing the flag word of the "para" partition. Only the four
// bytes of the word are read or written; every failure is logged with the
// partition path and the error text.
#include "OtaResult.h"

#include <errno.h>
#include <fcntl.h>
#include <log/log.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "kv/path.h"

namespace {

// "MYTEST <what> <partition>\n(<error text>)\n"
void logFailure(const char* what) {
  __android_log_print(ANDROID_LOG_ERROR, nullptr, "MYTEST %s %s\n(%s)\n", what, kParaPartition,
                      strerror(errno));
}

int32_t decodeWord(const unsigned char bytes[4]) {
  uint32_t v = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(v);
}

void encodeWord(int32_t value, unsigned char bytes[4]) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Opens the partition, positions it at `offset` and moves the word with `io`;
// the one sequence both directions share, with their messages.
template <typename Io>
int transferWord(int flags, int offset, const char* ioFailure, Io io) {
  int fd = kv_open(kParaPartition, flags);
  if (fd < 0) {
    logFailure("Can't open");
    return -1;
  }
  if (lseek(fd, offset, SEEK_SET) < 0) {
    logFailure("Failed seeking");
    close(fd);
    return -1;
  }
  if (io(fd) != 4) {
    logFailure(ioFailure);
    close(fd);
    return -1;
  }
  if (close(fd) != 0) {
    logFailure("Failed closing");
    return -1;
  }
  return 0;
}

}  // namespace

int get_ota_result(int offset) {
  unsigned char bytes[4] = {};
  if (transferWord(O_RDONLY | O_SYNC | O_CLOEXEC, offset, "Failed reading",
                   [&](int fd) { return read(fd, bytes, sizeof bytes); }) != 0)
    return -1;
  return decodeWord(bytes);
}

int set_ota_result(int value, int offset) {
  unsigned char bytes[4];
  encodeWord(value, bytes);
  if (transferWord(O_WRONLY | O_SYNC | O_CLOEXEC, offset, "Failed writing",
                   [&](int fd) { return write(fd, bytes, sizeof bytes); }) != 0)
    return -1;
  sync();
  return 0;
}
