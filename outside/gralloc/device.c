/* Device records of the stand-in modules. */
#include "device.h"

#include <errno.h>
#include <stdlib.h>

#include "standin_internal.h"

/* Refuses records without the device tag; clearing the tag and lowering the device count undo what
   device_create set. */
static int device_close(struct hw_device_t* device) {
  if (!device || device->tag != HARDWARE_DEVICE_TAG) return -EINVAL;
  device->tag = 0;
  free(device);
  gralloc_standin_count(GRALLOC_STANDIN_DEVICES, -1);
  return 0;
}

/* size is the whole record, such as sizeof(alloc_device_t), so the generation's function slots
   after the common header start zeroed. */
struct hw_device_t* device_create(size_t size, const struct hw_module_t* module, uint32_t version) {
  struct hw_device_t* device = calloc(1, size);
  if (!device) return NULL;
  device->tag = HARDWARE_DEVICE_TAG;
  device->version = version;
  device->module = (struct hw_module_t*)module;
  device->close = device_close;
  gralloc_standin_count(GRALLOC_STANDIN_DEVICES, 1);
  return device;
}
