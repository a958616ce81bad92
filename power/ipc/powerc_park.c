/* Exchanges whose caller gave up before the daemon answered. The message
 * carries the request record's address, and the daemon reads the record
 * whenever it gets to the connection (an unaccepted connection keeps the
 * request in the backlog even after the caller closes it). So the record
 * stays allocated and the connection open until the daemon has answered or
 * hung up; only then is the record released, with the late reply. */
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "powerc_internal.h"

/* Parked connections at most. Beyond, the oldest connection is closed and
 * its record left allocated for good: a bounded loss, never a record freed
 * while the daemon may still read it. */
#define POWERD_PARK_MAX 32

typedef struct Parked {
  struct Parked* next;
  int sock;
  void* request;
  PowerdRelease release;
  PowerdRecvJob job; /* the late reply, as far as it has arrived */
} Parked;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static Parked* g_parked; /* newest first */
static size_t g_count;

/* Whether the daemon is done with the connection: answered (whole or
 * broken) or hung up. Reads only what has arrived. */
static int settled(Parked* p) {
  struct pollfd pfd = {.fd = p->sock, .events = POLLIN, .revents = 0};
  if (poll(&pfd, 1, 0) <= 0) return 0;
  return powerd_ipc_recv_until(&p->job, p->sock, powerd_now_ms()) != POWERD_IPC_TIMED_OUT;
}

static void finish(Parked* p) {
  void* late = NULL;
  if (p->job.done) {
    PowerdCmd* answer = NULL;
    if (powerd_cmd_unmarshall(&p->job, &answer) == 0 && answer) {
      late = answer->data;
      powerd_cmd_destory(answer);
    }
  }
  POWERC_HANDOFF_ACQUIRE(p->request);
  if (late) POWERC_HANDOFF_ACQUIRE(late);
  p->release(p->request, late);
  close(p->sock);
  powerd_ipc_resetRecvJob(&p->job);
  free(p);
}

void powerd_park(int sock, void* request, PowerdRelease release) {
  Parked* p = calloc(1, sizeof *p);
  if (!p) {
    /* Nothing can watch the connection: close it and keep the record. */
    POWERC_LOGD("power_msg cannot wait for a late answer; request %p kept\n", request);
    close(sock);
    return;
  }
  p->sock = sock;
  p->request = request;
  p->release = release;
  Parked* dropped = NULL;
  pthread_mutex_lock(&g_lock);
  p->next = g_parked;
  g_parked = p;
  if (++g_count > POWERD_PARK_MAX) {
    Parked** at = &g_parked;
    while ((*at)->next) at = &(*at)->next;
    dropped = *at;
    *at = NULL;
    --g_count;
  }
  pthread_mutex_unlock(&g_lock);
  if (dropped) {
    POWERC_LOGD("power_msg gave up waiting for a late answer; request %p kept\n", dropped->request);
    close(dropped->sock);
    powerd_ipc_resetRecvJob(&dropped->job);
    free(dropped);
  }
}

void powerd_park_sweep(void) {
  Parked* done = NULL;
  pthread_mutex_lock(&g_lock);
  for (Parked** at = &g_parked; *at;) {
    Parked* p = *at;
    if (settled(p)) {
      *at = p->next;
      p->next = done;
      done = p;
      --g_count;
    } else {
      at = &p->next;
    }
  }
  pthread_mutex_unlock(&g_lock);
  while (done) {
    Parked* p = done;
    done = p->next;
    finish(p);
  }
}

size_t powerd_parked(void) {
  pthread_mutex_lock(&g_lock);
  const size_t count = g_count;
  pthread_mutex_unlock(&g_lock);
  return count;
}
