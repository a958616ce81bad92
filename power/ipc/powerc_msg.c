/* power_msg: one request/reply exchange with the power daemon over its own
 * connection. */
#define _GNU_SOURCE /* struct ucred */
#include <cutils/sockets.h>
#include <errno.h>
#include <string.h>
#include <sys/socket.h>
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

/* Sends the marshalled request and reads and decodes one reply; the reply
 * record's address on success. */
static int exchange(int sock, void* request, PowerdSendJob* send_job, PowerdRecvJob* recv_job,
                    void** reply) {
  POWERC_HANDOFF_RELEASE(request);
  if (powerd_ipc_sendcmd(send_job, sock) != 0) {
    POWERC_LOGD("power_msg send failed errno %d, %s\n", errno, strerror(errno));
    return -1;
  }
  recv_job->done = 0;
  const int received = powerd_ipc_recvcmd(recv_job, sock);
  /* Whatever came back, the daemon has read the request by now (a daemon
   * that answers late reads a record that is gone: the protocol's addresses
   * cannot prevent that). */
  POWERC_HANDOFF_ACQUIRE(request);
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

int power_msg(void* request, void** reply) {
  if (!request || !reply) {
    POWERC_LOGD("power_msg without %s\n", request ? "reply holder" : "request");
    return -1;
  }
  PowerdCmd* cmd = NULL;
  if (powerd_cmd_create(&cmd) != 0) return -1;
  cmd->type = POWERD_COMMAND_TYPE;
  cmd->data = request;
  PowerdSendJob send_job;
  PowerdRecvJob recv_job;
  memset(&send_job, 0, sizeof send_job);
  memset(&recv_job, 0, sizeof recv_job);

  int result = -1;
  if (powerd_cmd_marshall(&send_job, cmd) == 0) {
    int sock = socket_local_client(POWERD_SOCKET_NAME, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM);
    if (sock < 0) {
      POWERC_LOGD("Connect to %s failed.\n", POWERD_SOCKET_NAME);
    } else {
      if (peer_is_this_process(sock)) result = exchange(sock, request, &send_job, &recv_job, reply);
      close(sock);
    }
  }
  powerd_cmd_destory(cmd);
  powerd_ipc_resetSendJob(&send_job);
  powerd_ipc_resetRecvJob(&recv_job);
  return result;
}
