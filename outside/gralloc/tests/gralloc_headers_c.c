/* The gralloc headers and the stand-in's test header compile together as C11. */
#include <hardware/gralloc.h>
#include <hardware/gralloc1.h>
#include <gralloc_standin.h>

#include "gralloc_layout_c.h"

/* These values from C are the usage bits the C++ tests rely on. */
_Static_assert(GRALLOC_USAGE_SW_READ_OFTEN == 0x3, "SW_READ_OFTEN");
_Static_assert(GRALLOC_USAGE_SW_WRITE_OFTEN == 0x30, "SW_WRITE_OFTEN");
_Static_assert(GRALLOC1_PRODUCER_USAGE_CPU_WRITE_OFTEN == 0x60, "CPU_WRITE_OFTEN");
_Static_assert(GRALLOC1_CONSUMER_USAGE_CPU_READ_OFTEN == 0x6, "CPU_READ_OFTEN");

/* Collects the sizes and offsets of the gralloc records as a C compiler lays them out. */
struct kv_gralloc_layout kv_gralloc_layout_c(void) {
  struct kv_gralloc_layout l = {
      .gralloc_module = sizeof(gralloc_module_t),
      .gralloc_module_lock = offsetof(gralloc_module_t, lock),
      .alloc_device = sizeof(alloc_device_t),
      .alloc_device_dump = offsetof(alloc_device_t, dump),
      .gralloc1_device = sizeof(gralloc1_device_t),
      .gralloc1_device_get_function = offsetof(gralloc1_device_t, getFunction),
      .gralloc1_rect = sizeof(gralloc1_rect_t),
  };
  return l;
}

/* The inline helpers compile as C and take the records they name. */
int kv_gralloc_open_both_c(const struct hw_module_t* module) {
  alloc_device_t* gpu = NULL;
  gralloc1_device_t* device = NULL;
  int rc = gralloc_open(module, &gpu);
  /* Each device that opens is closed at once; the result returned is that of the gralloc1 open. */
  if (rc == 0) gralloc_close(gpu);
  rc = gralloc1_open(module, &device);
  if (rc == 0) gralloc1_close(device);
  return rc;
}
