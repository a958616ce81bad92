/* power_msg for a request record that the caller hands over with the call:
 * the service's way to send, since a daemon that answers late still reads the
 * record by its address. Not exported. */
#ifndef KV_POWERC_HANDOVER_H
#define KV_POWERC_HANDOVER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Frees a handed-over request record, and the reply record that arrived
 * after its caller had given up (null when none did). */
typedef void (*PowerdRelease)(void* request, void* late_reply);

/* As power_msg. `release` runs exactly once for `request`: before the call
 * returns, unless the exchange ended without the daemon's answer while the
 * daemon may still read the record; then once it has answered or hung up. */
int powerd_msg_handover(void* request, PowerdRelease release, void** reply);

#ifdef __cplusplus
}
#endif

#endif
