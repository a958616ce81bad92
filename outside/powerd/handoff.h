// Records pass between the client's thread and the daemon's by address over
// the socket. The kernel orders the writes before a send against the reads
// after the receive, but the thread sanitizer cannot see that through a
// socket; under it the hand-over is announced. Nothing otherwise.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define POWERD_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define POWERD_TSAN 1
#endif
#endif

#ifdef POWERD_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace kv::outside {

inline void handoffRelease(const void* p) {
#ifdef POWERD_TSAN
  if (p) __tsan_release(const_cast<void*>(p));
#else
  (void)p;
#endif
}

inline void handoffAcquire(const void* p) {
#ifdef POWERD_TSAN
  if (p) __tsan_acquire(const_cast<void*>(p));
#else
  (void)p;
#endif
}

}  // namespace kv::outside
