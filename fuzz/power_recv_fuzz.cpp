// Arbitrary bytes as the daemon's reply: read through a socket pair by the
// client's receive job, then unmarshalled; everything is released again.
#include <stdint.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "power/powerc.h"
#include "powerc_internal.h"

namespace {

// Writes what fits, then hangs up; the reader sees the rest as a closed peer.
void feed(int fd, const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    ssize_t n = send(fd, data + at, size - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
}

}  // namespace

// Most inputs are refused with a log line; keep the runs quiet unless asked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KV_LOG_LEVEL", "S", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // Big enough for any input the runs use (-max_len); the reply itself is
  // capped at 8 + 65535 bytes.
  int buffer = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  powerd_ipc_set_timeout_ms(1000);
  feed(fds[1], data, size);

  PowerdRecvJob job{};
  if (powerd_ipc_recvcmd(&job, fds[0]) == 0) {
    PowerdCmd* cmd = nullptr;
    if (powerd_cmd_unmarshall(&job, &cmd) == 0 && cmd) powerd_cmd_destory(cmd);
  }
  powerd_ipc_resetRecvJob(&job);
  close(fds[0]);
  close(fds[1]);
  return 0;
}
