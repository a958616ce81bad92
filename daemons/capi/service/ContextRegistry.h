// The TEE contexts this daemon opened for its clients. Clients name a context
// by its descriptor number in the daemon, so every request that names one is
// checked here: a number that is not a context opened by code 0 (the binder,
// the log, an allocator region, a closed context reused as another file) is
// never handed to the driver or closed.
#pragma once

#include <mutex>
#include <set>
#include <shared_mutex>

namespace android {

class ContextRegistry {
 public:
  void add(int fd);
  // Runs fn while fd stays a registered context (a concurrent remove waits);
  // false without calling it when fd is not one.
  template <typename Fn>
  bool withContext(int fd, Fn&& fn) const {
    std::shared_lock<std::shared_mutex> guard(mLock);
    if (mContexts.count(fd) == 0) return false;
    fn();
    return true;
  }
  bool contains(int fd) const;
  // Unregisters fd and runs fn (its close) before another request can see
  // the number again; false when fd was not registered.
  template <typename Fn>
  bool remove(int fd, Fn&& fn) {
    std::unique_lock<std::shared_mutex> guard(mLock);
    if (mContexts.erase(fd) == 0) return false;
    fn();
    return true;
  }

 private:
  mutable std::shared_mutex mLock;
  std::set<int> mContexts;
};

}  // namespace android
