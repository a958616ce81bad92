/* Shared by the parts of the daemon client; not exported. */
#ifndef KV_POWERC_INTERNAL_H
#define KV_POWERC_INTERNAL_H

#include <android/log.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POWERC_TAG "powerc"
#define POWERC_LOGD(...) ((void)__android_log_print(ANDROID_LOG_DEBUG, POWERC_TAG, __VA_ARGS__))

/* Time one exchange may wait for the daemon's reply. */
#define POWERD_IPC_TIMEOUT_S 10

/* Overrides the reply wait (milliseconds; <= 0 restores the 10 s). For tests
 * of a silent daemon; hidden from the library's exports. */
void powerd_ipc_set_timeout_ms(int ms);
int powerd_ipc_timeout_ms(void);

#ifdef __cplusplus
}
#endif

#endif
