/* Stand-in gralloc module, second generation (module API 1.0): its
 * "gralloc" device retains, releases, locks and unlocks stand-in buffers and
 * names their memory. Built with GRALLOC_STANDIN_RELEASE_DELETES=1 it
 * announces GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE and its last release of a
 * handle closes and frees that handle; with 0 it announces nothing. */
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hardware/gralloc1.h>

#include "device.h"
#include "registry.h"
#include "standin_internal.h"

#ifndef GRALLOC_STANDIN_RELEASE_DELETES
#error "GRALLOC_STANDIN_RELEASE_DELETES (0 or 1) chooses the variant"
#endif

/* Maps registry results to gralloc1 errors: 0 gives none, a malformed (-EINVAL) or unheld
   (-ENOENT) handle gives bad handle, -ENOMEM gives no resources, and any other value gives bad
   value. */
static int32_t from_errno(int rc) {
  switch (rc) {
    case 0: return GRALLOC1_ERROR_NONE;
    case -EINVAL:
    case -ENOENT: return GRALLOC1_ERROR_BAD_HANDLE;
    case -ENOMEM: return GRALLOC1_ERROR_NO_RESOURCES;
    default: return GRALLOC1_ERROR_BAD_VALUE; /* -EBUSY, -EPERM: out of order */
  }
}

/* An armed error is returned unchanged, so it must already be a gralloc1_error_t; with nothing
   armed, a null device gives bad value. */
static int32_t failure(gralloc_standin_op_t op, const gralloc1_device_t* device) {
  int32_t error = gralloc_standin_take_failure(op);
  return error ? error : device ? GRALLOC1_ERROR_NONE : GRALLOC1_ERROR_BAD_VALUE;
}

/* Retaining a new handle pointer parses and maps it, so a malformed handle comes back as bad
   handle. */
static int32_t retain(gralloc1_device_t* device, buffer_handle_t buffer) {
  int32_t error = failure(GRALLOC_STANDIN_OP_RETAIN, device);
  return error ? error : from_errno(registry_retain(buffer));
}

static int32_t release(gralloc1_device_t* device, buffer_handle_t buffer) {
  int32_t error = failure(GRALLOC_STANDIN_OP_RELEASE, device);
  if (error) return error;
  int last;
  /* last is 1 only when this call removed the entry, that is, when rc is 0 and this was the final
     reference. */
  int rc = registry_release(buffer, &last);
  /* In the deleting variant, the handle the caller passed is closed and freed after its last
     reference and must not be used again; in the other variant the condition is constant 0. */
  if (rc == 0 && last && GRALLOC_STANDIN_RELEASE_DELETES) {
    native_handle_close(buffer);
    native_handle_delete((native_handle_t*)buffer);
  }
  return from_errno(rc);
}

static int32_t lock(gralloc1_device_t* device, buffer_handle_t buffer, uint64_t producerUsage,
                    uint64_t consumerUsage, const gralloc1_rect_t* accessRegion, void** outData,
                    int32_t acquireFence) {
  /* The fence is ours whatever the outcome; the stand-in has nothing to wait for. */
  if (acquireFence >= 0) close(acquireFence);
  /* The fence was closed before this armed check, so even a failed call uses it up. */
  int32_t error = failure(GRALLOC_STANDIN_OP_LOCK, device);
  if (error) return error;
  /* CPU write in producerUsage or CPU read in consumerUsage is enough; a null region or outData is
     bad value. */
  if (!accessRegion || !outData ||
      !((producerUsage & GRALLOC1_PRODUCER_USAGE_CPU_WRITE) ||
        (consumerUsage & GRALLOC1_CONSUMER_USAGE_CPU_READ))) {
    return GRALLOC1_ERROR_BAD_VALUE;
  }
  int rc = registry_lock(buffer, accessRegion->left, accessRegion->top, accessRegion->width,
                         accessRegion->height, outData);
  /* An out-of-range region (-EINVAL) is reported as bad value, while an unheld handle (-ENOENT)
     gives bad handle; for a 64-byte buffer, width 65 gives bad value. */
  return rc == -EINVAL ? GRALLOC1_ERROR_BAD_VALUE : from_errno(rc);
}

static int32_t unlock(gralloc1_device_t* device, buffer_handle_t buffer,
                      int32_t* outReleaseFence) {
  int32_t error = failure(GRALLOC_STANDIN_OP_UNLOCK, device);
  if (error) return error;
  /* With no place to put the fence, nothing is unlocked. */
  if (!outReleaseFence) return GRALLOC1_ERROR_BAD_VALUE;
  *outReleaseFence = -1;
  /* Unlocking a buffer with no lock gives -EPERM, which from_errno's default turns into bad value. */
  return from_errno(registry_unlock(buffer));
}

/* The memory's file: its device and inode, the same for every descriptor of it. */
static int32_t get_backing_store(gralloc1_device_t* device, buffer_handle_t buffer,
                                 gralloc1_backing_store_t* outStore) {
  /* Needs only a well-formed handle, not a retained one, because it parses the handle itself and
     never looks it up in the registry. */
  int32_t error = failure(GRALLOC_STANDIN_OP_GET_BACKING_STORE, device);
  if (error) return error;
  if (!outStore) return GRALLOC1_ERROR_BAD_VALUE;
  int fd;
  size_t size;
  struct stat st;
  /* The device number shifted left by 40 is XORed with the inode; inodes below 2^40 never touch
     the device bits. */
  if (gralloc_standin_buffer_parse(buffer, &fd, &size) != 0 || fstat(fd, &st) != 0)
    return GRALLOC1_ERROR_BAD_HANDLE;
  *outStore = ((uint64_t)st.st_dev << 40) ^ (uint64_t)st.st_ino;
  return GRALLOC1_ERROR_NONE;
}

static void get_capabilities(gralloc1_device_t* device, uint32_t* outCount,
                             int32_t* outCapabilities) {
  static const int32_t kCapabilities[] = {GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE};
  /* have is 1 only in the deleting variant, so the list is either that one capability or empty. */
  const uint32_t have = GRALLOC_STANDIN_RELEASE_DELETES ? 1 : 0;
  if (!outCount) return;
  /* Without an array, reports how many capabilities exist; with one, copies at most *outCount
     entries and writes back how many were copied. */
  if (!outCapabilities) {
    *outCount = have;
    return;
  }
  /* For example, *outCount 4 and have 1 copy one entry and set *outCount to 1, while *outCount 0
     copies nothing and leaves it 0. */
  uint32_t n = *outCount < have ? *outCount : have;
  for (uint32_t i = 0; i < n; ++i) outCapabilities[i] = kCapabilities[i];
  *outCount = n;
}

/* Offers exactly five functions; any other descriptor gives NULL. */
static gralloc1_function_pointer_t get_function(gralloc1_device_t* device, int32_t descriptor) {
  switch (descriptor) {
    case GRALLOC1_FUNCTION_RETAIN: return (gralloc1_function_pointer_t)retain;
    case GRALLOC1_FUNCTION_RELEASE: return (gralloc1_function_pointer_t)release;
    case GRALLOC1_FUNCTION_LOCK: return (gralloc1_function_pointer_t)lock;
    case GRALLOC1_FUNCTION_UNLOCK: return (gralloc1_function_pointer_t)unlock;
    case GRALLOC1_FUNCTION_GET_BACKING_STORE: return (gralloc1_function_pointer_t)get_backing_store;
    default: return NULL;
  }
}

static int open_device(const struct hw_module_t* module, const char* id,
                       struct hw_device_t** device) {
  /* As in gralloc0, the armed open failure is taken before the id is checked. */
  int rc = gralloc_standin_take_failure(GRALLOC_STANDIN_OP_OPEN);
  if (rc) return rc;
  /* This generation opens its device under the module id itself, not under gpu0. */
  if (!module || !device || !id || strcmp(id, GRALLOC_HARDWARE_MODULE_ID) != 0) return -EINVAL;
  gralloc1_device_t* dev =
      (gralloc1_device_t*)device_create(sizeof *dev, module, HARDWARE_DEVICE_API_VERSION(1, 0));
  if (!dev) return -ENOMEM;
  dev->getCapabilities = get_capabilities;
  dev->getFunction = get_function;
  *device = &dev->common;
  return 0;
}

#if GRALLOC_STANDIN_RELEASE_DELETES
/* Names the variant in the module record. */
#define KV_MODULE_NAME "kv2104 gralloc stand-in (gralloc1, release deletes)"
#else
#define KV_MODULE_NAME "kv2104 gralloc stand-in (gralloc1)"
#endif

static struct hw_module_methods_t methods = {.open = open_device};

/* Only the common record is exported; gralloc1 functions are reached through the opened device's
   getFunction. */
GRALLOC_STANDIN_EXPORT struct hw_module_t HAL_MODULE_INFO_SYM = {
    .tag = HARDWARE_MODULE_TAG,
    .module_api_version = GRALLOC_MODULE_API_VERSION_1_0,
    .hal_api_version = HARDWARE_HAL_API_VERSION,
    .id = GRALLOC_HARDWARE_MODULE_ID,
    .name = KV_MODULE_NAME,
    .author = "Korvalen",
    .methods = &methods,
};
