/* The buffers a stand-in module has imported: mapped on the first reference,
 * unmapped on the last, keyed by the caller's handle. Errors are negative
 * errnos: -EINVAL not a stand-in buffer, -ENOENT not imported, -EBUSY locked,
 * -EPERM not locked, -EINVAL also a region outside the buffer. Thread-safe. */
#ifndef KV_GRALLOC_STANDIN_REGISTRY_H
#define KV_GRALLOC_STANDIN_REGISTRY_H

#include <stddef.h>

#include <cutils/native_handle.h>

/* Takes a reference, mapping the buffer on the first one. */
int registry_retain(const native_handle_t* handle);
/* Drops a reference; on the last one (refused while locked) unmaps it and sets
 * *last. */
int registry_release(const native_handle_t* handle, int* last);
/* Locks the region (left, top, width, height) of an imported buffer, a row of
 * `size` bytes: within 0 <= left, left + width <= size, 0 <= top, top + height
 * <= 1 (-EINVAL otherwise). *base is the buffer's address. */
int registry_lock(const native_handle_t* handle, int left, int top, int width, int height,
                  void** base);
int registry_unlock(const native_handle_t* handle);

#endif
