/* Live counts and armed failures, one copy per process for every stand-in
 * module and the test that drives them. */
#include <errno.h>
#include <pthread.h>
#include <string.h>

#include "standin_internal.h"

/* One mutex guards both the counts and the armed errors. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static gralloc_standin_counts_t g_counts;
/* Armed error for each operation, indexed by gralloc_standin_op_t; 0 means nothing is armed. */
static int g_armed[GRALLOC_STANDIN_OP_COUNT];

/* Operation names of gralloc_standin_fail_next, by gralloc_standin_op_t. */
static const char* const kOperations[GRALLOC_STANDIN_OP_COUNT] = {
    [GRALLOC_STANDIN_OP_OPEN] = "open",
    [GRALLOC_STANDIN_OP_REGISTER] = "register",
    [GRALLOC_STANDIN_OP_UNREGISTER] = "unregister",
    [GRALLOC_STANDIN_OP_RETAIN] = "retain",
    [GRALLOC_STANDIN_OP_RELEASE] = "release",
    [GRALLOC_STANDIN_OP_LOCK] = "lock",
    [GRALLOC_STANDIN_OP_UNLOCK] = "unlock",
    [GRALLOC_STANDIN_OP_GET_BACKING_STORE] = "getBackingStore",
};

/* delta is negative for closes, releases and unlocks; a counter value outside the four cases falls
   through the switch and changes nothing. */
GRALLOC_STANDIN_EXPORT void gralloc_standin_count(gralloc_standin_counter_t counter, int delta) {
  pthread_mutex_lock(&g_lock);
  switch (counter) {
    case GRALLOC_STANDIN_DEVICES: g_counts.devices += delta; break;
    case GRALLOC_STANDIN_BUFFERS: g_counts.buffers += delta; break;
    case GRALLOC_STANDIN_LOCKS: g_counts.locks += delta; break;
    case GRALLOC_STANDIN_MAPPINGS: g_counts.mappings += delta; break;
  }
  pthread_mutex_unlock(&g_lock);
}

/* Copies all four counts under the lock, so the caller gets one consistent snapshot. */
GRALLOC_STANDIN_EXPORT void gralloc_standin_counts(gralloc_standin_counts_t* out) {
  pthread_mutex_lock(&g_lock);
  *out = g_counts;
  pthread_mutex_unlock(&g_lock);
}

/* Error 0 is refused because 0 marks an operation as unarmed. */
GRALLOC_STANDIN_EXPORT int gralloc_standin_fail_next(const char* operation, int error) {
  if (!operation || error == 0) return -EINVAL;
  /* kOperations is constant, so the name lookup runs without the lock; only the store into g_armed
     is guarded. */
  for (int op = 0; op < GRALLOC_STANDIN_OP_COUNT; ++op) {
    if (strcmp(kOperations[op], operation) == 0) {
      pthread_mutex_lock(&g_lock);
      g_armed[op] = error;
      pthread_mutex_unlock(&g_lock);
      return 0;
    }
  }
  return -EINVAL;
}

GRALLOC_STANDIN_EXPORT void gralloc_standin_clear_failures(void) {
  pthread_mutex_lock(&g_lock);
  memset(g_armed, 0, sizeof g_armed);
  pthread_mutex_unlock(&g_lock);
}

/* Reads and clears in one locked step, so when calls race an armed failure is taken by a single
   call; op indexes g_armed directly and must be below GRALLOC_STANDIN_OP_COUNT. */
GRALLOC_STANDIN_EXPORT int gralloc_standin_take_failure(gralloc_standin_op_t op) {
  pthread_mutex_lock(&g_lock);
  int error = g_armed[op];
  g_armed[op] = 0;
  pthread_mutex_unlock(&g_lock);
  return error;
}
