/* Shared by the parts of the daemon client; not exported. */
#ifndef KV_POWERC_INTERNAL_H
#define KV_POWERC_INTERNAL_H

#include <android/log.h>
#include <stddef.h>
#include <stdint.h>

#include "power/powerc.h"
#include "powerc_handover.h"

#ifdef __cplusplus
extern "C" {
#endif

#define POWERC_TAG "powerc"
#define POWERC_LOGD(...) ((void)__android_log_print(ANDROID_LOG_DEBUG, POWERC_TAG, __VA_ARGS__))

/* Records pass between threads by address over the socket. The kernel orders
 * the writes before the send against the reads after the receive, but the
 * thread sanitizer cannot see that through a socket; under it the hand-over
 * is announced. Nothing otherwise. */
#if defined(__SANITIZE_THREAD__)
#define POWERC_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define POWERC_TSAN 1
#endif
#endif
#ifdef POWERC_TSAN
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
#define POWERC_HANDOFF_RELEASE(p) __tsan_release(p)
#define POWERC_HANDOFF_ACQUIRE(p) __tsan_acquire(p)
#else
#define POWERC_HANDOFF_RELEASE(p) ((void)(p))
#define POWERC_HANDOFF_ACQUIRE(p) ((void)(p))
#endif

/* Time one exchange may wait for the daemon's reply. */
#define POWERD_IPC_TIMEOUT_S 10

/* Overrides the wait of one exchange (milliseconds; <= 0 restores the
 * 10 s). For tests of a silent daemon; hidden from the library's exports. */
void powerd_ipc_set_timeout_ms(int ms);
int powerd_ipc_timeout_ms(void);

/* Milliseconds on the monotonic clock: the unit of the deadlines below. */
int64_t powerd_now_ms(void);

/* powerd_ipc_recvcmd with the wait bounded by `deadline`; a job that is not
 * whole by then keeps what it read and the result is POWERD_IPC_TIMED_OUT. */
#define POWERD_IPC_TIMED_OUT (-2)
int powerd_ipc_recv_until(PowerdRecvJob* job, int sock, int64_t deadline);

/* Exchanges that ended before the daemon answered. The daemon may still
 * accept the connection and read the request record, so the record stays
 * allocated and the connection open until the daemon has answered or hung
 * up; then `release` frees them (powerc_handover.h). Takes the socket. */
void powerd_park(int sock, void* request, PowerdRelease release);
/* Releases the parked exchanges the daemon has answered or hung up on;
 * never waits. Every exchange starts with it. */
void powerd_park_sweep(void);
/* Number of exchanges parked. */
size_t powerd_parked(void);

#ifdef __cplusplus
}
#endif

#endif
