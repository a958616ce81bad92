/*
 * Out-of-line members of the registry: add takes the lock exclusively, and contains takes it
 * shared for its lookup.
 */
#include "ContextRegistry.h"

#include <mutex>

namespace android {

void ContextRegistry::add(int fd) {
  std::unique_lock<std::shared_mutex> guard(mLock);
  mContexts.insert(fd);
}

bool ContextRegistry::contains(int fd) const {
  std::shared_lock<std::shared_mutex> guard(mLock);
  return mContexts.count(fd) != 0;
}

}  // namespace android
