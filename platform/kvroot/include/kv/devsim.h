/* Character devices that answer ioctl (the display manager, the TEE driver).
 * Components open, ioctl, mmap and close such a device through these calls with
 * its handset path. On the handset they are the plain system calls. On the host
 * a simulator registered for the path answers instead: in-process through
 * kv_dev_register, or from a plugin library named in KV_DEVSIM_PLUGINS
 * (colon-separated paths; each plugin's exported `kv_devsim_init` is called once,
 * before the first open). A path with no simulator is opened for real.
 *
 * A simulated descriptor is a real descriptor of its own file, so its number is
 * unique and it can be polled like a device without a poll operation. One
 * closed with close() instead of kv_dev_close is recognised when its number is
 * reused: the new descriptor is treated as the file it is. */
#ifndef KV_DEVSIM_H
#define KV_DEVSIM_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

int kv_dev_open(const char* path, int flags);
int kv_dev_ioctl(int fd, unsigned long request, void* arg);
void* kv_dev_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int kv_dev_close(int fd);

/* A simulated device. `requests` lists every ioctl number the device knows,
 * whole (direction, type, ordinal and size): only a number equal to a listed
 * one reaches `ioctl`, so two requests sharing type and ordinal with different
 * directions or sizes may both be listed. A number whose type and ordinal
 * match a listed number but that equals none fails with EINVAL, one whose type
 * and ordinal match nothing listed with ENOTTY, as a kernel driver rejects
 * them. Callbacks return 0 or more for success and a negative errno for
 * failure. Callbacks may run on any thread, several at a time; the seam holds
 * no lock while calling one. */
typedef struct kv_dev_ops {
  const unsigned long* requests;
  size_t request_count;
  /* Per-open state in *state; may be NULL (then state is the cookie). */
  int (*open)(void* cookie, int flags, void** state);
  int (*ioctl)(void* state, unsigned long request, void* arg);
  /* Returns the mapping or NULL with *error set; NULL callback: ENODEV. */
  void* (*mmap)(void* state, size_t length, int prot, int flags, off_t offset, int* error);
  /* Releases the state of one open, exactly once: when the last call on a
   * closed descriptor returns, or in kv_dev_unregister. */
  void (*close)(void* state);
  /* Optional. Releases every call blocked in `ioctl`; called by
   * kv_dev_unregister after the path is removed. Blocked calls should then
   * return promptly (e.g. -EINTR), and so should calls that reach `ioctl`
   * after it: one may be on its way in while `wake` runs. */
  void (*wake)(void* cookie);
} kv_dev_ops;

/* Registers the simulator of a handset path; replacing one retires the old
 * registration as kv_dev_unregister does. ops must outlive the registration.
 * Returns 0, or -1 with errno EINVAL. */
int kv_dev_register(const char* path, const kv_dev_ops* ops, void* cookie);
/* Removes the simulator of a path: removes the path (later opens reach the real
 * path), detaches every open file of the device (later ioctl and mmap on it
 * fail with ENODEV, close only closes the descriptor), calls `wake`, waits
 * until no call of the device is in flight and calls `close` for every open
 * file whose state is still held. Once it returns, no callback of the
 * simulator is called again. Must not be called from a callback of the same
 * device. Returns 0, or -1 with errno EINVAL or ENOENT. */
int kv_dev_unregister(const char* path);

#ifdef __cplusplus
}
#endif

#endif
