/* The gralloc module, first generation: a module record that registers, locks
 * and unlocks buffers that other components allocated, and a "gpu0" device that
 * allocates them. A buffer is a native handle (<cutils/native_handle.h>). The
 * layouts are the Android ABI of the handset's pointer size. */
#ifndef KV_HARDWARE_GRALLOC_H
#define KV_HARDWARE_GRALLOC_H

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
/* The device id of the allocator device. */
#define GRALLOC_HARDWARE_GPU0 "gpu0"

#define GRALLOC_MODULE_API_VERSION_0_3 HARDWARE_MODULE_API_VERSION(0, 3)

/* Usage bits: how the CPU reads and writes the buffer while it is locked. */
#define GRALLOC_USAGE_SW_READ_RARELY 0x00000002
#define GRALLOC_USAGE_SW_READ_OFTEN 0x00000003
#define GRALLOC_USAGE_SW_READ_MASK 0x0000000F
#define GRALLOC_USAGE_SW_WRITE_RARELY 0x00000020
#define GRALLOC_USAGE_SW_WRITE_OFTEN 0x00000030
#define GRALLOC_USAGE_SW_WRITE_MASK 0x000000F0

/* Slots of entries this system never calls; a module leaves them null. */
typedef void (*gralloc_unused_fn_t)(void);

typedef struct gralloc_module_t {
  struct hw_module_t common;
  /* Makes a buffer handle from another component usable in this process
   * (maps it); 0 or a negative errno. */
  int (*registerBuffer)(struct gralloc_module_t const* module, buffer_handle_t handle);
  /* Undoes registerBuffer; 0 or a negative errno. */
  int (*unregisterBuffer)(struct gralloc_module_t const* module, buffer_handle_t handle);
  /* Locks the rectangle (l, t, w, h) of a registered buffer for the CPU access
   * named by `usage` and stores the buffer's address in *vaddr. */
  int (*lock)(struct gralloc_module_t const* module, buffer_handle_t handle, int usage, int l,
              int t, int w, int h, void** vaddr);
  int (*unlock)(struct gralloc_module_t const* module, buffer_handle_t handle);
  int (*perform)(struct gralloc_module_t const* module, int operation, ...);
  gralloc_unused_fn_t lock_ycbcr;
  gralloc_unused_fn_t lockAsync;
  gralloc_unused_fn_t unlockAsync;
  gralloc_unused_fn_t lockAsync_ycbcr;
  gralloc_unused_fn_t getTransportSize;
  gralloc_unused_fn_t validateBufferSize;
  void* reserved_proc[1];
} gralloc_module_t;

/* The allocator device, opened as GRALLOC_HARDWARE_GPU0. */
typedef struct alloc_device_t {
  struct hw_device_t common;
  int (*alloc)(struct alloc_device_t* dev, int w, int h, int format, int usage,
               buffer_handle_t* handle, int* stride);
  int (*free)(struct alloc_device_t* dev, buffer_handle_t handle);
  /* Writes a description of the allocator's state into buff (NUL-terminated). */
  void (*dump)(struct alloc_device_t* dev, char* buff, int buff_len);
  void* reserved_proc[7];
} alloc_device_t;

static inline int gralloc_open(const struct hw_module_t* module, struct alloc_device_t** device) {
  return module->methods->open(module, GRALLOC_HARDWARE_GPU0, (struct hw_device_t**)device);
}

static inline int gralloc_close(struct alloc_device_t* device) {
  return device->common.close(&device->common);
}

/* Layouts, LP64 and 32-bit: the entries follow the common record one pointer
 * apart. */
#define KV_GRALLOC_PTR sizeof(void*)
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, registerBuffer) == sizeof(struct hw_module_t),
                    "gralloc_module_t.registerBuffer");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, unregisterBuffer) ==
                        sizeof(struct hw_module_t) + 1 * KV_GRALLOC_PTR,
                    "gralloc_module_t.unregisterBuffer");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, lock) ==
                        sizeof(struct hw_module_t) + 2 * KV_GRALLOC_PTR,
                    "gralloc_module_t.lock");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, unlock) ==
                        sizeof(struct hw_module_t) + 3 * KV_GRALLOC_PTR,
                    "gralloc_module_t.unlock");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, perform) ==
                        sizeof(struct hw_module_t) + 4 * KV_GRALLOC_PTR,
                    "gralloc_module_t.perform");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, reserved_proc) ==
                        sizeof(struct hw_module_t) + 11 * KV_GRALLOC_PTR,
                    "gralloc_module_t.reserved_proc");
#undef KV_GRALLOC_PTR

#if defined(__LP64__)
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, registerBuffer) == 248,
                    "gralloc_module_t.registerBuffer");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, unlock) == 272, "gralloc_module_t.unlock");
KV_HW_STATIC_ASSERT(sizeof(gralloc_module_t) == 344, "gralloc_module_t size");
KV_HW_STATIC_ASSERT(offsetof(alloc_device_t, alloc) == 120, "alloc_device_t.alloc");
KV_HW_STATIC_ASSERT(offsetof(alloc_device_t, free) == 128, "alloc_device_t.free");
KV_HW_STATIC_ASSERT(offsetof(alloc_device_t, dump) == 136, "alloc_device_t.dump");
KV_HW_STATIC_ASSERT(sizeof(alloc_device_t) == 200, "alloc_device_t size");
#else
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, registerBuffer) == 128,
                    "gralloc_module_t.registerBuffer");
KV_HW_STATIC_ASSERT(offsetof(gralloc_module_t, unlock) == 140, "gralloc_module_t.unlock");
KV_HW_STATIC_ASSERT(sizeof(gralloc_module_t) == 176, "gralloc_module_t size");
KV_HW_STATIC_ASSERT(offsetof(alloc_device_t, alloc) == 64, "alloc_device_t.alloc");
KV_HW_STATIC_ASSERT(offsetof(alloc_device_t, free) == 68, "alloc_device_t.free");
KV_HW_STATIC_ASSERT(offsetof(alloc_device_t, dump) == 72, "alloc_device_t.dump");
KV_HW_STATIC_ASSERT(sizeof(alloc_device_t) == 104, "alloc_device_t size");
#endif

#ifdef __cplusplus
}
#endif

#endif
