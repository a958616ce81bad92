/* The gralloc module, second generation: the module opens one device, which
 * announces its capabilities and hands out its functions by descriptor. A
 * buffer is a native handle (<cutils/native_handle.h>). Functions answer
 * gralloc1_error_t values. The layouts are the Android ABI of the handset's
 * pointer size. */
#ifndef KV_HARDWARE_GRALLOC1_H
#define KV_HARDWARE_GRALLOC1_H

#include <stddef.h>
#include <stdint.h>

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Defined by <cutils/native_handle.h>; only pointers to it are used here. */
struct native_handle;
typedef const struct native_handle* buffer_handle_t;

#ifndef GRALLOC_HARDWARE_MODULE_ID
#define GRALLOC_HARDWARE_MODULE_ID "gralloc"
#endif

#define GRALLOC_MODULE_API_VERSION_1_0 HARDWARE_MODULE_API_VERSION(1, 0)

typedef enum {
  GRALLOC1_CAPABILITY_INVALID = 0,
  GRALLOC1_CAPABILITY_TEST_ALLOCATE = 1,
  GRALLOC1_CAPABILITY_LAYERED_BUFFERS = 2,
  /* release also closes and frees the handle it releases: the caller of
   * retain must not close or delete that handle afterwards. */
  GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE = 3,
} gralloc1_capability_t;

/* Descriptors of the functions getFunction hands out (those this system uses). */
typedef enum {
  GRALLOC1_FUNCTION_INVALID = 0,
  GRALLOC1_FUNCTION_GET_BACKING_STORE = 8,
  GRALLOC1_FUNCTION_RETAIN = 15,
  GRALLOC1_FUNCTION_RELEASE = 16,
  GRALLOC1_FUNCTION_LOCK = 18,
  GRALLOC1_FUNCTION_UNLOCK = 20,
} gralloc1_function_descriptor_t;

typedef enum {
  GRALLOC1_ERROR_NONE = 0,
  GRALLOC1_ERROR_BAD_DESCRIPTOR = 1,
  GRALLOC1_ERROR_BAD_HANDLE = 2,
  GRALLOC1_ERROR_BAD_VALUE = 3,
  GRALLOC1_ERROR_NOT_SHARED = 4,
  GRALLOC1_ERROR_NO_RESOURCES = 5,
  GRALLOC1_ERROR_UNDEFINED = 6,
  GRALLOC1_ERROR_UNSUPPORTED = 7,
} gralloc1_error_t;

/* Usage of the producer (who writes the buffer) and of the consumer (who reads it). */
typedef enum {
  GRALLOC1_PRODUCER_USAGE_NONE = 0,
  GRALLOC1_PRODUCER_USAGE_CPU_WRITE = 1 << 5,
  GRALLOC1_PRODUCER_USAGE_CPU_WRITE_OFTEN = (1 << 6) | GRALLOC1_PRODUCER_USAGE_CPU_WRITE,
} gralloc1_producer_usage_t;

typedef enum {
  GRALLOC1_CONSUMER_USAGE_NONE = 0,
  GRALLOC1_CONSUMER_USAGE_CPU_READ = 1 << 1,
  GRALLOC1_CONSUMER_USAGE_CPU_READ_OFTEN = (1 << 2) | GRALLOC1_CONSUMER_USAGE_CPU_READ,
} gralloc1_consumer_usage_t;

/* Identifies the memory behind a buffer: equal for handles of the same memory. */
typedef uint64_t gralloc1_backing_store_t;

typedef struct gralloc1_rect_t {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
} gralloc1_rect_t;

typedef void (*gralloc1_function_pointer_t)(void);

typedef struct gralloc1_device {
  struct hw_device_t common;
  /* With outCapabilities null: sets *outCount to the number of capabilities.
   * Otherwise writes at most *outCount of them and sets *outCount to the number
   * written. */
  void (*getCapabilities)(struct gralloc1_device* device, uint32_t* outCount,
                          int32_t* outCapabilities);
  /* The function of a gralloc1_function_descriptor_t, cast to its GRALLOC1_PFN_
   * type by the caller; null when the device has none. */
  gralloc1_function_pointer_t (*getFunction)(struct gralloc1_device* device, int32_t descriptor);
} gralloc1_device_t;

/* Takes a reference to a buffer, importing (mapping) it on the first one. */
typedef int32_t (*GRALLOC1_PFN_RETAIN)(gralloc1_device_t* device, buffer_handle_t buffer);
/* Drops a reference taken by retain. */
typedef int32_t (*GRALLOC1_PFN_RELEASE)(gralloc1_device_t* device, buffer_handle_t buffer);
/* Locks the region of a retained buffer for CPU access and stores its address
 * in *outData. acquireFence (-1: none) passes to the device. */
typedef int32_t (*GRALLOC1_PFN_LOCK)(gralloc1_device_t* device, buffer_handle_t buffer,
                                     uint64_t producerUsage, uint64_t consumerUsage,
                                     const gralloc1_rect_t* accessRegion, void** outData,
                                     int32_t acquireFence);
/* Ends a lock; *outReleaseFence is a fence the caller owns, or -1. */
typedef int32_t (*GRALLOC1_PFN_UNLOCK)(gralloc1_device_t* device, buffer_handle_t buffer,
                                       int32_t* outReleaseFence);
typedef int32_t (*GRALLOC1_PFN_GET_BACKING_STORE)(gralloc1_device_t* device,
                                                  buffer_handle_t buffer,
                                                  gralloc1_backing_store_t* outStore);

static inline int gralloc1_open(const struct hw_module_t* module, gralloc1_device_t** device) {
  return module->methods->open(module, GRALLOC_HARDWARE_MODULE_ID, (struct hw_device_t**)device);
}

static inline int gralloc1_close(gralloc1_device_t* device) {
  return device->common.close(&device->common);
}

/* Layouts, LP64 and 32-bit. */
KV_HW_STATIC_ASSERT(sizeof(gralloc1_rect_t) == 16, "gralloc1_rect_t size");
KV_HW_STATIC_ASSERT(offsetof(gralloc1_rect_t, top) == 4, "gralloc1_rect_t.top");
KV_HW_STATIC_ASSERT(offsetof(gralloc1_rect_t, width) == 8, "gralloc1_rect_t.width");
KV_HW_STATIC_ASSERT(offsetof(gralloc1_rect_t, height) == 12, "gralloc1_rect_t.height");
KV_HW_STATIC_ASSERT(sizeof(gralloc1_backing_store_t) == 8, "gralloc1_backing_store_t size");
#if defined(__LP64__)
KV_HW_STATIC_ASSERT(offsetof(gralloc1_device_t, getCapabilities) == 120,
                    "gralloc1_device_t.getCapabilities");
KV_HW_STATIC_ASSERT(offsetof(gralloc1_device_t, getFunction) == 128,
                    "gralloc1_device_t.getFunction");
KV_HW_STATIC_ASSERT(sizeof(gralloc1_device_t) == 136, "gralloc1_device_t size");
#else
KV_HW_STATIC_ASSERT(offsetof(gralloc1_device_t, getCapabilities) == 64,
                    "gralloc1_device_t.getCapabilities");
KV_HW_STATIC_ASSERT(offsetof(gralloc1_device_t, getFunction) == 68,
                    "gralloc1_device_t.getFunction");
KV_HW_STATIC_ASSERT(sizeof(gralloc1_device_t) == 72, "gralloc1_device_t size");
#endif

#ifdef __cplusplus
}
#endif

#endif
