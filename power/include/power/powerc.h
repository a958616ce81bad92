/* Client side of the power daemon's socket protocol: command objects, their
 * marshalling, the send and receive jobs and power_msg, the one exchange every
 * service method uses. Messages are an 8-byte big-endian header {reserved,
 * command type 1, content length} and configuration items {type, length,
 * value}; the one item is MEMORY, a 64-bit address in native byte order. */
#ifndef KV_POWERC_H
#define KV_POWERC_H

#include <stddef.h>
#include <stdint.h>

#include "power/power_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PS_IPC_COM_HEADER_LEN 8
#define PS_IPC_COM_CONTENT_MAX_LEN 65535
#define POWERD_SOCKET_NAME "com.korvalen.powerhald"
#define POWERD_COMMAND_TYPE 1
#define POWERD_CFG_MEMORY 1
#define POWERD_CFG_MEMORY_LEN 8

typedef struct PowerdCmd {
  uint16_t type;
  void* data; /* null after creation */
} PowerdCmd;

typedef struct PowerdSendJob {
  uint8_t* buffer; /* malloc'ed marshalled message */
  uint64_t length;
} PowerdSendJob;

typedef struct PowerdRecvJob {
  uint64_t done; /* 1 once a whole message was read */
  uint8_t header[PS_IPC_COM_HEADER_LEN];
  uint16_t type;         /* command type in host order, once done */
  uint8_t* content;      /* malloc'ed when the header announces content */
  uint64_t contentLength;
  uint64_t received;     /* bytes read so far, header included */
} PowerdRecvJob;

/* 0 on success, -1 on failure unless stated. */
POWER_EXPORT int powerd_cmd_create(PowerdCmd** out);
POWER_EXPORT int powerd_cmd_destory(PowerdCmd* cmd);
/* 1 for a null argument, else the powerd_ function's result. */
POWER_EXPORT int power_cmd_create(PowerdCmd** out);
POWER_EXPORT int power_cmd_destory(PowerdCmd* cmd);
POWER_EXPORT int powerd_ipc_init_pscmd(PowerdCmd* cmd);
POWER_EXPORT int powerd_cmd_marshall(PowerdSendJob* job, const PowerdCmd* cmd);
POWER_EXPORT int powerd_cmd_unmarshall(PowerdRecvJob* job, PowerdCmd** holder);
POWER_EXPORT int powerd_ipc_sendcmd(PowerdSendJob* job, int sock);
POWER_EXPORT int powerd_ipc_recvcmd(PowerdRecvJob* job, int sock);
POWER_EXPORT int powerd_ipc_resetSendJob(PowerdSendJob* job);
POWER_EXPORT int powerd_ipc_resetRecvJob(PowerdRecvJob* job);
/* Sends the address of `request` (a PowerRequest) to the daemon and stores the
 * address of its reply record (a PowerReply the caller frees) in *reply.
 * 0 when a reply record came back, -1 otherwise (*reply untouched). */
POWER_EXPORT int power_msg(void* request, void** reply);
/* Up to the first four bytes as a little-endian number; 0 for length < 1. */
POWER_EXPORT uint32_t pletoh32(const uint8_t* bytes, size_t length);

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(PowerdCmd) == 16, "command object");
#else
_Static_assert(sizeof(PowerdCmd) == 16, "command object");
#endif
#endif

#endif
