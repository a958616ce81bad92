/* Places a stand-in module where hw_get_module("gralloc") finds it on the
 * simulated handset: /vendor/<lib>/hw/gralloc.default.so under KV_ROOT. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kv/path.h>

#include "standin_internal.h"

#if defined(__LP64__)
#define KV_HW_DIR "/vendor/lib64/hw"
#else
#define KV_HW_DIR "/vendor/lib/hw"
#endif

/* mkdir -p of the host folder `dir` (edited in place and restored). */
static int make_folders(char* dir) {
  for (char* p = dir + 1;; ++p) {
    if (*p != '/' && *p != '\0') continue;
    char c = *p;
    *p = '\0';
    int rc = mkdir(dir, 0755);
    *p = c;
    if (rc != 0 && errno != EEXIST) return -errno;
    if (c == '\0') return 0;
  }
}

static int copy_file(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -errno;
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (out < 0) {
    int e = errno;
    close(in);
    return -e;
  }
  int rc = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = -errno;
      break;
    }
    ssize_t written = write(out, buf, (size_t)n);
    if (written != n) {
      rc = written < 0 ? -errno : -EIO;
      break;
    }
  }
  if (close(out) != 0 && rc == 0) rc = -errno;
  close(in);
  return rc;
}

GRALLOC_STANDIN_EXPORT int gralloc_standin_install(const char* module) {
  if (!kv_root()) return -EINVAL;
  char dir[PATH_MAX];
  char dest[PATH_MAX];
  char staging[PATH_MAX];
  if (!kv_resolve_path(KV_HW_DIR, dir, sizeof dir) ||
      snprintf(dest, sizeof dest, "%s/gralloc.default.so", dir) >= (int)sizeof dest ||
      snprintf(staging, sizeof staging, "%s/.gralloc.default.so.new", dir) >= (int)sizeof staging) {
    return -ENAMETOOLONG;
  }
  if (!module) return unlink(dest) == 0 || errno == ENOENT ? 0 : -errno;
  int rc = make_folders(dir);
  if (rc == 0) rc = copy_file(module, staging);
  /* A new file under the name: a process that mapped the old one keeps it. */
  if (rc == 0 && rename(staging, dest) != 0) rc = -errno;
  if (rc != 0) unlink(staging);
  return rc;
}
