/* Sending a marshalled message and reading one reply message, with the wait
 * for the reply bounded by a deadline. */
#include <errno.h>
#include <poll.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

#include "power/powerc.h"
#include "powerc_internal.h"

/* Atomic because a test may change the wait on one thread while exchanges on other threads read
   it; it starts at 10000 ms. */
static atomic_int g_timeout_ms = ATOMIC_VAR_INIT(POWERD_IPC_TIMEOUT_S * 1000);

void powerd_ipc_set_timeout_ms(int ms) {
  atomic_store(&g_timeout_ms, ms > 0 ? ms : POWERD_IPC_TIMEOUT_S * 1000);
}

int powerd_ipc_timeout_ms(void) { return atomic_load(&g_timeout_ms); }

/* Nanoseconds are truncated to whole milliseconds; the monotonic clock keeps deadlines apart from
   changes to the wall clock. */
int64_t powerd_now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* MSG_NOSIGNAL makes a peer that has closed give -1 here instead of raising SIGPIPE. EINTR is
   retried, and a send time-out set on the socket ends the loop with -1. */
int powerd_ipc_sendcmd(PowerdSendJob* job, int sock) {
  if (!job || !job->buffer) return -1;
  /* A stream socket may take less than asked; the rest follows. */
  uint64_t sent = 0;
  while (sent < job->length) {
    ssize_t n = sendto(sock, job->buffer + sent, (size_t)(job->length - sent), MSG_NOSIGNAL, NULL, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    sent += (uint64_t)n;
  }
  return 0;
}

/* One read of up to `want` bytes once the socket is readable before
 * `deadline`; -1 with errno ETIMEDOUT when the deadline passes first. */
static ssize_t read_until(int sock, uint8_t* dst, size_t want, int64_t deadline) {
  /* The time left is recomputed on each pass, so an interrupted poll or read does not stretch the
     wait; once the deadline has passed, poll runs with 0 and reports only data already waiting. */
  for (;;) {
    int64_t left = deadline - powerd_now_ms();
    if (left < 0) left = 0;
    struct pollfd pfd = {.fd = sock, .events = POLLIN, .revents = 0};
    int r = poll(&pfd, 1, (int)left);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    ssize_t n = recvfrom(sock, dst, want, 0, NULL, NULL);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

static int finish(PowerdRecvJob* job) {
  job->type = (uint16_t)((job->header[2] << 8) | job->header[3]);
  job->done = 1;
  return 0;
}

/* Reads until the whole message is in: a header or content arriving in
 * several pieces is completed, not rejected. */
int powerd_ipc_recvcmd(PowerdRecvJob* job, int sock) {
  /* The time-out result is folded into the plain -1 here; only callers of powerd_ipc_recv_until
     see POWERD_IPC_TIMED_OUT. */
  const int result = powerd_ipc_recv_until(job, sock, powerd_now_ms() + powerd_ipc_timeout_ms());
  return result == 0 ? 0 : -1;
}

int powerd_ipc_recv_until(PowerdRecvJob* job, int sock, int64_t deadline) {
  if (!job) return -1;
  /* A finished job is returned as it is, which is why exchange clears done before each receive. */
  if (job->done == 1) return 0;
  for (;;) {
    const int for_header = job->received < PS_IPC_COM_HEADER_LEN;
    uint8_t* dst;
    size_t want;
    if (for_header) {
      dst = job->header + job->received;
      want = (size_t)(PS_IPC_COM_HEADER_LEN - job->received);
    } else if (!job->content || job->received >= PS_IPC_COM_HEADER_LEN + job->contentLength) {
      POWERC_LOGD("powerd_ipc_recvcmd should not happen\n");
      return -1;
    } else {
      dst = job->content + (job->received - PS_IPC_COM_HEADER_LEN);
      want = (size_t)(PS_IPC_COM_HEADER_LEN + job->contentLength - job->received);
    }
    ssize_t n = read_until(sock, dst, want, deadline);
    /* A closed connection (n == 0) gives -1 and a passed deadline gives -2, so a caller can tell a
       silent daemon from one that hung up. */
    if (n <= 0) {
      int err = n == 0 ? 0 : errno;
      POWERC_LOGD("powerd_ipc_recvcmd vRet %d errno %d, %s\n", (int)n, err, strerror(err));
      return err == ETIMEDOUT ? POWERD_IPC_TIMED_OUT : -1;
    }
    job->received += (uint64_t)n;
    if (!for_header) {
      if (job->received == PS_IPC_COM_HEADER_LEN + job->contentLength) return finish(job);
      continue;
    }
    if (job->received < PS_IPC_COM_HEADER_LEN) continue;
    /* The header's last four bytes hold the big-endian content length: 00 00 00 0C means 12, so
       the next passes fill content until received reaches 20. */
    const uint32_t length = ((uint32_t)job->header[4] << 24) | ((uint32_t)job->header[5] << 16) |
                            ((uint32_t)job->header[6] << 8) | job->header[7];
    if (length > PS_IPC_COM_CONTENT_MAX_LEN) {
      POWERC_LOGD("powerd_ipc_recvcmd vLenParam > PS_IPC_COM_CONTENT_MAX_LEN\n");
      return -1;
    }
    if (length == 0) return finish(job);
    /* Content left by an earlier message on the same job is freed before the new buffer replaces
       it. */
    free(job->content);
    job->content = (uint8_t*)malloc(length);
    if (!job->content) {
      job->contentLength = 0;
      return -1;
    }
    job->contentLength = length;
  }
}

int powerd_ipc_resetSendJob(PowerdSendJob* job) {
  if (!job) return -1;
  free(job->buffer);
  job->buffer = NULL;
  job->length = 0;
  return 0;
}

/* Only the content is released; done, received and the header keep their values. */
int powerd_ipc_resetRecvJob(PowerdRecvJob* job) {
  if (!job) return -1;
  free(job->content);
  job->content = NULL;
  job->contentLength = 0;
  return 0;
}
