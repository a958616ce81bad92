// The data file each audio type last saved, told apart from a file a tool
// wrote over it in place.
#include "SavedFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "kv/path.h"
#include "kv/unique_fd.h"

namespace {

struct SavedFile {
  dev_t dev;
  ino_t ino;
  off_t size;
  struct timespec mtime;
  unsigned long long hash;
};

std::mutex gSavedLock;
std::map<AudioType*, SavedFile> gSaved;

constexpr unsigned long long kFnvOffset = 14695981039346656037ull;
constexpr unsigned long long kFnvPrime = 1099511628211ull;

unsigned long long addToHash(unsigned long long hash, const unsigned char* p, size_t size) {
  for (size_t i = 0; i < size; i++) hash = (hash ^ p[i]) * kFnvPrime;
  return hash;
}

// The hash of the file open on `fd`, read to its end; false on a read error.
bool hashOfFile(int fd, unsigned long long* hash) {
  unsigned char buffer[16384];
  unsigned long long h = kFnvOffset;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    h = addToHash(h, buffer, static_cast<size_t>(n));
  }
  *hash = h;
  return true;
}

bool sameStatus(const SavedFile& saved, const struct stat& st) {
  return saved.dev == st.st_dev && saved.ino == st.st_ino && saved.size == st.st_size &&
         saved.mtime.tv_sec == st.st_mtim.tv_sec && saved.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace

unsigned long long pvContentHash(const void* data, size_t size) {
  return addToHash(kFnvOffset, static_cast<const unsigned char*>(data), size);
}

void pvRememberSavedFile(AudioType* audioType, const struct stat& st, unsigned long long hash) {
  std::lock_guard<std::mutex> guard(gSavedLock);
  gSaved[audioType] = SavedFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, hash};
}

bool pvIsSavedFile(AudioType* audioType, const char* path) {
  SavedFile saved;
  {
    std::lock_guard<std::mutex> guard(gSavedLock);
    auto it = gSaved.find(audioType);
    if (it == gSaved.end()) return false;
    saved = it->second;
  }
  kv::UniqueFd fd(kv_open(path, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !sameStatus(saved, st)) return false;
  // Same file, size and time: the bytes settle it (a rewrite may land within
  // the clock's resolution of the save).
  unsigned long long hash = 0;
  return hashOfFile(fd.get(), &hash) && hash == saved.hash;
}

void pvForgetSavedFile(AudioType* audioType) {
  std::lock_guard<std::mutex> guard(gSavedLock);
  gSaved.erase(audioType);
}
