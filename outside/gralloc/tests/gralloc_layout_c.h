/* Gralloc record layouts as a C translation unit sees them. */
#ifndef KV_GRALLOC_TEST_LAYOUT_C_H
#define KV_GRALLOC_TEST_LAYOUT_C_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct kv_gralloc_layout {
  size_t gralloc_module;
  size_t gralloc_module_lock;
  size_t alloc_device;
  size_t alloc_device_dump;
  size_t gralloc1_device;
  size_t gralloc1_device_get_function;
  size_t gralloc1_rect;
};

struct kv_gralloc_layout kv_gralloc_layout_c(void);

#ifdef __cplusplus
}
#endif

#endif
