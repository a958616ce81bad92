/* Device records of the stand-in modules: allocated and counted when opened,
 * freed and uncounted by their close. */
#ifndef KV_GRALLOC_STANDIN_DEVICE_H
#define KV_GRALLOC_STANDIN_DEVICE_H

#include <stddef.h>
#include <stdint.h>

#include <hardware/hardware.h>

/* A zeroed record of `size` bytes headed by a hw_device_t of `module` and
 * `version`; NULL when out of memory. */
struct hw_device_t* device_create(size_t size, const struct hw_module_t* module, uint32_t version);

#endif
