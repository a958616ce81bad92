/* Mutex wrappers over pthread mutexes. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <pthread.h>

#include "power/putil.h"

struct PMutex {
  pthread_mutex_t mutex;
};

int pmutex_create(PMutex** out) {
  if (!out) return -1;
  *out = pmalloc(sizeof(PMutex));
  return *out ? 0 : -1;
}

int pmutex_init(PMutex* m) { return m && pthread_mutex_init(&m->mutex, NULL) == 0 ? 0 : -1; }

int pmutex_lock(PMutex* m) { return m && pthread_mutex_lock(&m->mutex) == 0 ? 0 : -1; }

int pmutex_unlock(PMutex* m) { return m && pthread_mutex_unlock(&m->mutex) == 0 ? 0 : -1; }

int pmutex_trylock(PMutex* m) {
  if (!m) return -1;
  int rc = pthread_mutex_trylock(&m->mutex);
  if (rc == 0) return 0;
  return rc == EBUSY ? 1 : -1;
}

int pmutex_destroy(PMutex* m) {
  if (!m) return -1;
  /* A mutex that is still held stays allocated: its holder will unlock it. */
  if (pthread_mutex_destroy(&m->mutex) != 0) return -1;
  pfree(m);
  return 0;
}
