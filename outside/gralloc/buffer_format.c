/* Stand-in buffers: a memfd region and a handle describing it. */
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cutils/ashmem.h>

#include "standin_internal.h"

/* Layout of data[]: the descriptor comes first, then the numInts ints, so the magic is at index 1
   and the size at index 2; kInts counts those two ints. */
enum { kFdSlot = 0, kMagicSlot = 1, kSizeSlot = 2, kInts = 2 };

GRALLOC_STANDIN_EXPORT native_handle_t* gralloc_standin_allocate(size_t size) {
  /* The size goes into an int slot, so a size above INT_MAX would not survive the cast; zero is
     refused too. */
  if (size == 0 || size > INT_MAX) {
    errno = EINVAL;
    return NULL;
  }
  int fd = ashmem_create_region("gralloc-standin", size);
  if (fd < 0) return NULL;
  native_handle_t* handle = native_handle_create(1, kInts);
  if (!handle) {
    /* errno is saved because close can overwrite the error left by native_handle_create. */
    int e = errno;
    close(fd);
    errno = e;
    return NULL;
  }
  handle->data[kFdSlot] = fd;
  handle->data[kMagicSlot] = GRALLOC_STANDIN_MAGIC;
  handle->data[kSizeSlot] = (int)size;
  return handle;
}

GRALLOC_STANDIN_EXPORT void gralloc_standin_free(native_handle_t* handle) {
  if (!handle) return;
  native_handle_close(handle);
  native_handle_delete(handle);
}

GRALLOC_STANDIN_EXPORT int gralloc_standin_buffer_parse(const native_handle_t* handle, int* fd,
                                                        size_t* size) {
  /* Accepts only one descriptor and two ints carrying the magic and a positive size, so foreign
     handles fail before their descriptor is used. */
  if (!handle || handle->version != (int)sizeof(native_handle_t) || handle->numFds != 1 ||
      handle->numInts != kInts || handle->data[kMagicSlot] != GRALLOC_STANDIN_MAGIC ||
      handle->data[kSizeSlot] <= 0) {
    return -EINVAL;
  }
  struct stat st;
  /* The descriptor must also be a regular file whose size equals the recorded size; a handle whose
     size int disagrees with its memory fails here. */
  if (fstat(handle->data[kFdSlot], &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != (off_t)handle->data[kSizeSlot]) {
    return -EINVAL;
  }
  *fd = handle->data[kFdSlot];
  *size = (size_t)handle->data[kSizeSlot];
  return 0;
}
