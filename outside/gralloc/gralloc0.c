/* Stand-in gralloc module, first generation (module API 0.3): registers,
 * locks and unlocks stand-in buffers; its "gpu0" device allocates nothing.
 * Errors are negative errnos: -EINVAL for a handle that is not a stand-in
 * buffer, is not registered, a usage without CPU access or a region outside
 * the buffer; -EBUSY for unregistering the last reference of a locked buffer. */
#include <errno.h>
#include <string.h>

#include <hardware/gralloc.h>

#include "device.h"
#include "registry.h"
#include "standin_internal.h"

/* An armed failure wins even over a null module; otherwise a null module gives -EINVAL and any
   other module gives 0, so the caller goes on. */
static int failure(gralloc_standin_op_t op, const gralloc_module_t* module) {
  int error = gralloc_standin_take_failure(op);
  return error ? error : module ? 0 : -EINVAL;
}

/* Every register adds one reference; the first one for a handle pointer maps the buffer, and later
   ones only count. */
static int register_buffer(const gralloc_module_t* module, buffer_handle_t handle) {
  int rc = failure(GRALLOC_STANDIN_OP_REGISTER, module);
  return rc ? rc : registry_retain(handle);
}

static int unregister_buffer(const gralloc_module_t* module, buffer_handle_t handle) {
  int rc = failure(GRALLOC_STANDIN_OP_UNREGISTER, module);
  if (rc) return rc;
  int last;
  rc = registry_release(handle, &last);
  /* An unheld handle (-ENOENT) becomes -EINVAL, while -EBUSY for a locked last reference passes
     through; last is ignored because gralloc0 leaves the handle to its owner. */
  return rc == -ENOENT ? -EINVAL : rc;
}

/* l, t, w and h are the region's left, top, width and height, passed on unchanged to
   registry_lock. */
static int lock(const gralloc_module_t* module, buffer_handle_t handle, int usage, int l, int t,
                int w, int h, void** vaddr) {
  int rc = failure(GRALLOC_STANDIN_OP_LOCK, module);
  if (rc) return rc;
  /* usage must contain a software read or write bit; a null vaddr is refused before the registry
     is touched. */
  if (!vaddr || !(usage & (GRALLOC_USAGE_SW_READ_MASK | GRALLOC_USAGE_SW_WRITE_MASK)))
    return -EINVAL;
  rc = registry_lock(handle, l, t, w, h, vaddr);
  return rc == -ENOENT ? -EINVAL : rc;
}

static int unlock(const gralloc_module_t* module, buffer_handle_t handle) {
  int rc = failure(GRALLOC_STANDIN_OP_UNLOCK, module);
  if (rc) return rc;
  rc = registry_unlock(handle);
  /* Both -ENOENT (not held) and -EPERM (not locked) are reported as -EINVAL. */
  return rc ? -EINVAL : 0;
}

/* The gpu0 device refuses to allocate or free, returning -ENOSYS; buffers come from
   gralloc_standin_allocate. */
static int alloc_buffer(alloc_device_t* dev, int w, int h, int format, int usage,
                        buffer_handle_t* handle, int* stride) {
  return -ENOSYS;
}

static int free_buffer(alloc_device_t* dev, buffer_handle_t handle) { return -ENOSYS; }

/* Writes an empty string when there is room, so a caller printing the dump gets no text. */
static void dump(alloc_device_t* dev, char* buff, int buff_len) {
  if (buff && buff_len > 0) buff[0] = '\0';
}

static int open_device(const struct hw_module_t* module, const char* id,
                       struct hw_device_t** device) {
  /* The armed open failure is taken before the arguments are checked, so a call with a wrong id
     still uses it up. */
  int rc = gralloc_standin_take_failure(GRALLOC_STANDIN_OP_OPEN);
  if (rc) return rc;
  if (!module || !device || !id || strcmp(id, GRALLOC_HARDWARE_GPU0) != 0) return -EINVAL;
  /* Device version 0; device_create adds it to the device count, which the device's close undoes. */
  alloc_device_t* dev = (alloc_device_t*)device_create(sizeof *dev, module, 0);
  if (!dev) return -ENOMEM;
  dev->alloc = alloc_buffer;
  dev->free = free_buffer;
  dev->dump = dump;
  *device = &dev->common;
  return 0;
}

static struct hw_module_methods_t methods = {.open = open_device};

/* The module record hw_get_module looks up; registerBuffer, unregisterBuffer, lock and unlock sit
   beside the common header. */
GRALLOC_STANDIN_EXPORT gralloc_module_t HAL_MODULE_INFO_SYM = {
    .common =
        {
            .tag = HARDWARE_MODULE_TAG,
            .module_api_version = GRALLOC_MODULE_API_VERSION_0_3,
            .hal_api_version = HARDWARE_HAL_API_VERSION,
            .id = GRALLOC_HARDWARE_MODULE_ID,
            .name = "kv2104 gralloc stand-in (gralloc0)",
            .author = "Korvalen",
            .methods = &methods,
        },
    .registerBuffer = register_buffer,
    .unregisterBuffer = unregister_buffer,
    .lock = lock,
    .unlock = unlock,
};
