/* What the stand-in modules call in libgralloc_standin_state: the buffer
 * format, the live counts and the armed failures. Not for tests. */
#ifndef KV_GRALLOC_STANDIN_INTERNAL_H
#define KV_GRALLOC_STANDIN_INTERNAL_H

#include <stddef.h>

#include <cutils/native_handle.h>

#include "gralloc_standin.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GRALLOC_STANDIN_EXPORT __attribute__((visibility("default")))

/* The descriptor and size of a stand-in buffer handle; 0, or -EINVAL when the
 * handle is not one (counts, magic, size, or a descriptor that is not a region
 * of that size). */
GRALLOC_STANDIN_EXPORT int gralloc_standin_buffer_parse(const native_handle_t* handle, int* fd,
                                                        size_t* size);

typedef enum {
  GRALLOC_STANDIN_DEVICES,
  GRALLOC_STANDIN_BUFFERS,
  GRALLOC_STANDIN_LOCKS,
  GRALLOC_STANDIN_MAPPINGS,
} gralloc_standin_counter_t;

GRALLOC_STANDIN_EXPORT void gralloc_standin_count(gralloc_standin_counter_t counter, int delta);

typedef enum {
  GRALLOC_STANDIN_OP_OPEN,
  GRALLOC_STANDIN_OP_REGISTER,
  GRALLOC_STANDIN_OP_UNREGISTER,
  GRALLOC_STANDIN_OP_RETAIN,
  GRALLOC_STANDIN_OP_RELEASE,
  GRALLOC_STANDIN_OP_LOCK,
  GRALLOC_STANDIN_OP_UNLOCK,
  GRALLOC_STANDIN_OP_GET_BACKING_STORE,
  GRALLOC_STANDIN_OP_COUNT
} gralloc_standin_op_t;

/* The error armed for `op`, disarming it; 0 when none is armed. */
GRALLOC_STANDIN_EXPORT int gralloc_standin_take_failure(gralloc_standin_op_t op);

#ifdef __cplusplus
}
#endif

#endif
