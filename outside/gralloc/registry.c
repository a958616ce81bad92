/* Imported buffers of one stand-in module. */
#include "registry.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "standin_internal.h"

/* One imported handle: refs counts retains not yet undone, locks counts locks not yet unlocked,
   and base and size describe its shared mapping. */
struct entry {
  const native_handle_t* handle;
  int refs;
  int locks;
  void* base;
  size_t size;
  struct entry* next;
};

/* Guards the entry list and every field of its entries. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static struct entry* g_entries;

/* Returns the link pointing at the handle's entry, or the list's final null link, so release can
   unlink without a previous pointer; matching is by pointer, so a clone is a different buffer. */
static struct entry** find(const native_handle_t* handle) {
  struct entry** link = &g_entries;
  while (*link && (*link)->handle != handle) link = &(*link)->next;
  return link;
}

/* Runs with g_lock held; it maps the whole buffer read-write and shared, so writes made through a
   lock reach the shared memory. */
static int import_entry(const native_handle_t* handle) {
  int fd;
  size_t size;
  int rc = gralloc_standin_buffer_parse(handle, &fd, &size);
  if (rc != 0) return rc;
  struct entry* e = calloc(1, sizeof *e);
  if (!e) return -ENOMEM;
  e->base = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (e->base == MAP_FAILED) {
    rc = -errno;
    free(e);
    return rc;
  }
  e->handle = handle;
  e->refs = 1;
  e->size = size;
  /* New entries go at the head; lookup is linear in the number of handles held. */
  e->next = g_entries;
  g_entries = e;
  gralloc_standin_count(GRALLOC_STANDIN_MAPPINGS, 1);
  return 0;
}

int registry_retain(const native_handle_t* handle) {
  pthread_mutex_lock(&g_lock);
  struct entry* e = *find(handle);
  int rc = 0;
  if (e)
    ++e->refs;
  else
    rc = import_entry(handle);
  pthread_mutex_unlock(&g_lock);
  /* The buffer count is changed after g_lock is dropped; gralloc_standin_count takes its own lock. */
  if (rc == 0) gralloc_standin_count(GRALLOC_STANDIN_BUFFERS, 1);
  return rc;
}

int registry_release(const native_handle_t* handle, int* last) {
  *last = 0;
  pthread_mutex_lock(&g_lock);
  struct entry** link = find(handle);
  struct entry* e = *link;
  int rc = 0;
  if (!e) {
    rc = -ENOENT;
  } else if (e->refs > 1) {
    --e->refs;
  } else if (e->locks > 0) {
    rc = -EBUSY;
  } else {
    *link = e->next;
    munmap(e->base, e->size);
    free(e);
    *last = 1;
    gralloc_standin_count(GRALLOC_STANDIN_MAPPINGS, -1);
  }
  pthread_mutex_unlock(&g_lock);
  if (rc == 0) gralloc_standin_count(GRALLOC_STANDIN_BUFFERS, -1);
  return rc;
}

/* A buffer is one row of size bytes: left+width must not pass size and top+height must not pass 1.
   With size 64, (60,0,4,1) passes, while (0,0,65,1) and (0,1,1,1) fail; the sums use long long so
   they cannot overflow. */
static int within(const struct entry* e, int left, int top, int width, int height) {
  return left >= 0 && top >= 0 && width >= 0 && height >= 0 &&
         (long long)left + width <= (long long)e->size && (long long)top + height <= 1;
}

int registry_lock(const native_handle_t* handle, int left, int top, int width, int height,
                  void** base) {
  pthread_mutex_lock(&g_lock);
  struct entry* e = *find(handle);
  /* Locks nest: each success adds one and returns the same base. */
  int rc = !e ? -ENOENT : !within(e, left, top, width, height) ? -EINVAL : 0;
  if (rc == 0) {
    ++e->locks;
    *base = e->base;
  }
  pthread_mutex_unlock(&g_lock);
  if (rc == 0) gralloc_standin_count(GRALLOC_STANDIN_LOCKS, 1);
  return rc;
}

int registry_unlock(const native_handle_t* handle) {
  pthread_mutex_lock(&g_lock);
  struct entry* e = *find(handle);
  /* -EPERM when the held buffer has no lock outstanding. */
  int rc = !e ? -ENOENT : e->locks == 0 ? -EPERM : 0;
  if (rc == 0) --e->locks;
  pthread_mutex_unlock(&g_lock);
  if (rc == 0) gralloc_standin_count(GRALLOC_STANDIN_LOCKS, -1);
  return rc;
}
