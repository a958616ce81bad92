/* The records a power request and its reply point at. Both live in this
 * process: the service passes the address of its request record to the power
 * daemon, and the daemon answers with the address of a reply record it
 * allocated with malloc (the reply payload too); the caller frees both. */
#ifndef KV_POWER_REQUEST_H
#define KV_POWER_REQUEST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Request types. */
enum {
  POWER_REQ_HINT = 0,          /* {hint, data} */
  POWER_REQ_CUS_HINT = 1,      /* {hint, data} */
  POWER_REQ_APP_STATE = 2,     /* PowerAppState */
  POWER_REQ_QUERY = 3,         /* {cmd, param, value} */
  POWER_REQ_SCN_REG = 4,       /* ScnRequest */
  POWER_REQ_SCN_CONFIG = 5,    /* ScnRequest */
  POWER_REQ_SCN_UNREG = 6,     /* ScnRequest */
  POWER_REQ_SCN_ENABLE = 7,    /* ScnRequest */
  POWER_REQ_SCN_DISABLE = 8,   /* ScnRequest */
  POWER_REQ_SCREEN_OFF = 9,    /* zero-filled ScnRequest, not read */
  POWER_REQ_SCREEN_ON = 10,    /* zero-filled ScnRequest, not read */
  POWER_REQ_SCN_ULTRA_CFG = 11 /* ScnRequest */
};

typedef struct PowerRequest {
  int32_t type;
  void* payload; /* a record on the caller's stack */
} PowerRequest;

/* The daemon's answer. Only `payload` (the second 64-bit word) is the
 * client's business; `type` echoes the request type. */
typedef struct PowerReply {
  int32_t type;
  void* payload; /* malloc'ed by the daemon, or null */
} PowerReply;

typedef struct PowerHintRequest {
  int32_t hint;
  int32_t data;
} PowerHintRequest;

typedef struct PowerAppState {
  char packName[256];
  char actName[256];
  int32_t pid;
  int32_t state;
} PowerAppState;

typedef struct PowerQuery {
  int32_t cmd;
  int32_t param;
  int32_t value;
} PowerQuery;

/* For scnReg the fourth and fifth fields carry the caller's pid and uid. */
typedef struct ScnRequest {
  int32_t handle;
  int32_t cmd;
  int32_t timeout;
  int32_t param1;
  int32_t param2;
  int32_t param3;
  int32_t param4;
} ScnRequest;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define KV_POWER_STATIC_ASSERT static_assert
#else
#define KV_POWER_STATIC_ASSERT _Static_assert
#endif
KV_POWER_STATIC_ASSERT(sizeof(PowerHintRequest) == 8, "hint payload");
KV_POWER_STATIC_ASSERT(sizeof(PowerAppState) == 520, "app-state payload");
KV_POWER_STATIC_ASSERT(offsetof(PowerAppState, pid) == 512, "app-state pid");
KV_POWER_STATIC_ASSERT(sizeof(PowerQuery) == 12, "query payload");
KV_POWER_STATIC_ASSERT(sizeof(ScnRequest) == 28, "scenario record");
KV_POWER_STATIC_ASSERT(offsetof(PowerReply, payload) == sizeof(void*), "reply payload word");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
KV_POWER_STATIC_ASSERT(sizeof(PowerRequest) == 16, "request record");
KV_POWER_STATIC_ASSERT(offsetof(PowerReply, payload) == 8, "reply payload is the second 64-bit word");
#endif

#endif
