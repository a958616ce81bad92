/* Test control of the gralloc stand-in modules (hw_get_module("gralloc")).
 *
 * libgralloc_standin_state holds what the modules share with a test: the
 * buffer format, live counts and armed failures. Every stand-in module links
 * it, and so does a test (CMake target `gralloc_standin`), so one process has
 * one copy of this state whichever modules it loads and however often.
 *
 * Choosing a generation per test, on a handset whose KV_ROOT is set:
 *   gralloc_standin_install(GRALLOC_STANDIN_GRALLOC0_MODULE)  -> gralloc0 (0.3)
 *   gralloc_standin_install(GRALLOC_STANDIN_GRALLOC1_MODULE)  -> gralloc1 (1.0),
 *       no capabilities
 *   gralloc_standin_install(GRALLOC_STANDIN_GRALLOC1_RELEASE_DELETES_MODULE)
 *       -> gralloc1 announcing GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE
 *   nothing (or gralloc_standin_install(NULL)) -> no gralloc module
 * The macros are the built files' paths, compile definitions of the target
 * `gralloc_standin`. Alternatively point $KV_HW_PATH at
 * GRALLOC_STANDIN_MODULE_DIR and set "ro.hardware.gralloc" to "v0", "v1" or
 * "v1rid". A process never unloads a module it found: choose once per handset
 * (a fresh handset has a fresh root, hence a fresh module).
 *
 * Buffers: gralloc_standin_allocate makes the handles the modules accept. A
 * module knows a buffer by the handle pointer it was registered or retained
 * with (a clone is another buffer) and maps it on the first reference. It
 * refuses: a handle not of this format, calls on a handle it does not hold,
 * unlock without lock, usages without CPU read or write, regions beyond
 * (0, 0, size, 1), and the last unregister/release of a locked buffer. The
 * gralloc1 device takes over the acquire fence given to lock (closes it) and
 * answers -1 as release fence. Under RELEASE_IMPLY_DELETE the last release
 * closes and frees the handle: retain a clone you can give away. */
#ifndef KV_GRALLOC_STANDIN_H
#define KV_GRALLOC_STANDIN_H

#include <stddef.h>

#include <cutils/native_handle.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A buffer of `size` bytes (1..INT_MAX, zero-filled): a handle with one
 * descriptor, a shared-memory region (memfd) of exactly that size, and two
 * ints: GRALLOC_STANDIN_MAGIC and the size. The caller owns it; free it with
 * gralloc_standin_free (or native_handle_close + native_handle_delete). NULL
 * with errno on failure. */
native_handle_t* gralloc_standin_allocate(size_t size);
/* Closes the handle's descriptors and frees it; NULL is ignored. */
void gralloc_standin_free(native_handle_t* handle);

#define GRALLOC_STANDIN_MAGIC 0x6b764742 /* "kvGB" */

/* What the stand-in modules of this process hold and have not given back. */
typedef struct gralloc_standin_counts {
  int devices;  /* opened devices not closed */
  int buffers;  /* registerBuffer / retain references not undone */
  int locks;    /* locks not unlocked */
  int mappings; /* buffers mapped (one per registered handle) */
} gralloc_standin_counts_t;

void gralloc_standin_counts(gralloc_standin_counts_t* out);

/* Makes the next call of `operation`, in whichever stand-in module, fail with
 * `error` and change nothing. `error` is what the call returns: a negative
 * errno for gralloc0 calls and "open", a gralloc1_error_t for gralloc1 calls.
 * Operations: "open", "register", "unregister", "retain", "release", "lock",
 * "unlock", "getBackingStore" ("lock" and "unlock" serve both generations).
 * Arming an operation again replaces its error. 0, or -EINVAL for an unknown
 * operation or error 0. */
int gralloc_standin_fail_next(const char* operation, int error);
/* Disarms every failure not yet taken. */
void gralloc_standin_clear_failures(void);

/* Copies the module file `module` to the handset's
 * /vendor/<lib>/hw/gralloc.default.so under KV_ROOT (creating the folders);
 * with NULL removes it. The file is replaced, not rewritten, so a module a
 * process already loaded from there is left intact. 0 or a negative errno
 * (-EINVAL when KV_ROOT is unset). */
int gralloc_standin_install(const char* module);

#ifdef __cplusplus
}
#endif

#endif
