/* power_msg: one request/reply exchange with the power daemon over its own
 * connection, bounded by one deadline from connect to reply. */
#define _GNU_SOURCE /* struct ucred */
#include <cutils/sockets.h>
#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "power/powerc.h"
#include "powerc_internal.h"

/* The daemon runs inside this process: the addresses on the wire are only
 * meaningful (and only safe to follow or free) when the peer is this process.
 * The abstract name can be bound by any process, so the peer is checked. */
static int peer_is_this_process(int sock) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    POWERC_LOGD("power_msg SO_PEERCRED failed errno %d, %s\n", errno, strerror(errno));
    return 0;
  }
  if (cred.pid != getpid()) {
    POWERC_LOGD("power_msg %s served by pid %d, not this process (%d); refused\n",
                POWERD_SOCKET_NAME, (int)cred.pid, (int)getpid());
    return 0;
  }
  return 1;
}

/* A daemon that accepts nothing fills its listen backlog, and a connect
 * beyond it waits for a free slot: the send time-out bounds that wait (and
 * the send) by the exchange's deadline. */
static int connect_until(int64_t deadline) {
  int sock = socket(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  int64_t left = deadline - powerd_now_ms();
  if (left < 1) left = 1;
  struct timeval wait = {.tv_sec = (time_t)(left / 1000), .tv_usec = (suseconds_t)(left % 1000) * 1000};
  if (setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0 ||
      socket_local_client_connect(sock, POWERD_SOCKET_NAME, ANDROID_SOCKET_NAMESPACE_ABSTRACT,
                                  SOCK_STREAM) < 0) {
    close(sock);
    return -1;
  }
  return sock;
}

/* Sends the marshalled request and reads and decodes one reply; the reply
 * record's address on success. *pending is set when the exchange ended
 * without the daemon's answer while it may still read the request. */
static int exchange(int sock, void* request, PowerdSendJob* send_job, PowerdRecvJob* recv_job,
                    int64_t deadline, void** reply, int* pending) {
  POWERC_HANDOFF_RELEASE(request);
  if (powerd_ipc_sendcmd(send_job, sock) != 0) {
    POWERC_LOGD("power_msg send failed errno %d, %s\n", errno, strerror(errno));
    *pending = 1;
    return -1;
  }
  recv_job->done = 0;
  const int received = powerd_ipc_recv_until(recv_job, sock, deadline);
  if (received == POWERD_IPC_TIMED_OUT) *pending = 1;
  else POWERC_HANDOFF_ACQUIRE(request); /* answered or hung up: it has read the request */
  if (received != 0) {
    POWERC_LOGD("timeout:%d\n", POWERD_IPC_TIMEOUT_S);
    return -1;
  }
  PowerdCmd* answer = NULL;
  if (powerd_cmd_unmarshall(recv_job, &answer) != 0 || !answer) return -1;
  /* The address is the peer's word: the peer check keeps other processes
   * out, but any code of this process that serves the name can still hand
   * over an address that is not a malloc'ed reply record. */
  void* record = answer->data;
  powerd_cmd_destory(answer);
  if (!record) {
    /* An item of an unknown type, or none: there is no reply to hand back. */
    POWERC_LOGD("power_msg reply without a record\n");
    return -1;
  }
  POWERC_HANDOFF_ACQUIRE(record);
  *reply = record;
  return 0;
}

/* One exchange. With `release`, the request is the exchange's: released
 * here, or parked with its connection when the daemon may still read it.
 * Without, it is the caller's, who keeps it alive. */
static int message(void* request, PowerdRelease release, void** reply) {
  powerd_park_sweep();
  const int64_t deadline = powerd_now_ms() + powerd_ipc_timeout_ms();
  PowerdCmd* cmd = NULL;
  if (powerd_cmd_create(&cmd) != 0) {
    if (release) release(request, NULL);
    return -1;
  }
  cmd->type = POWERD_COMMAND_TYPE;
  cmd->data = request;
  PowerdSendJob send_job;
  PowerdRecvJob recv_job;
  memset(&send_job, 0, sizeof send_job);
  memset(&recv_job, 0, sizeof recv_job);

  int result = -1;
  int pending = 0;
  if (powerd_cmd_marshall(&send_job, cmd) == 0) {
    int sock = connect_until(deadline);
    if (sock < 0) {
      POWERC_LOGD("Connect to %s failed.\n", POWERD_SOCKET_NAME);
    } else {
      if (peer_is_this_process(sock))
        result = exchange(sock, request, &send_job, &recv_job, deadline, reply, &pending);
      if (pending && release) {
        powerd_park(sock, request, release);
      } else {
        /* Without `release` the record is the caller's: a daemon that
         * answers late reads it only while the caller keeps it. */
        close(sock);
        pending = 0;
      }
    }
  }
  powerd_cmd_destory(cmd);
  powerd_ipc_resetSendJob(&send_job);
  powerd_ipc_resetRecvJob(&recv_job);
  if (release && !pending) release(request, NULL);
  return result;
}

int power_msg(void* request, void** reply) {
  if (!request || !reply) {
    POWERC_LOGD("power_msg without %s\n", request ? "reply holder" : "request");
    return -1;
  }
  return message(request, NULL, reply);
}

int powerd_msg_handover(void* request, PowerdRelease release, void** reply) {
  if (!request || !release || !reply) {
    POWERC_LOGD("power_msg without %s\n", !request ? "request" : !release ? "release" : "reply holder");
    if (request && release) release(request, NULL);
    return -1;
  }
  return message(request, release, reply);
}
