/* Command objects and their conversion to and from the wire framing. */
#include <stdlib.h>
#include <string.h>

#include "power/powerc.h"
#include "powerc_internal.h"

/* Item header: type and value length, both 16-bit big-endian. */
#define POWERD_ITEM_HEADER_LEN 4

/* Most significant byte first: 0x0102 is stored as 01 02. */
static void put_be16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

static void put_be32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

static uint16_t get_be16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }

/* Only the address is cleared and the type is left to the caller; a command whose data stays null
   marshalls to a bare header with no item. */
int powerd_ipc_init_pscmd(PowerdCmd* cmd) {
  if (!cmd) return -1;
  cmd->data = NULL;
  return 0;
}

/* *out is cleared first, so an allocation failure leaves it null rather than stale. */
int powerd_cmd_create(PowerdCmd** out) {
  if (!out) return -1;
  *out = NULL;
  PowerdCmd* cmd = (PowerdCmd*)malloc(sizeof *cmd);
  if (!cmd) return -1;
  cmd->type = 0;
  powerd_ipc_init_pscmd(cmd);
  *out = cmd;
  return 0;
}

int powerd_cmd_destory(PowerdCmd* cmd) {
  free(cmd);
  return 0;
}

/* Both wrappers return 1 for a null argument, so a caller can tell that apart from the -1 of the
   function they call. */
int power_cmd_create(PowerdCmd** out) { return out ? powerd_cmd_create(out) : 1; }

int power_cmd_destory(PowerdCmd* cmd) { return cmd ? powerd_cmd_destory(cmd) : 1; }

/* With data set the message is 20 bytes: 00 00, the type, 00 00 00 0C (12 content bytes), then the
   item 00 01, 00 08 and the 8 address bytes; with data null it is only the header with length 0.
   powerd_ipc_resetSendJob frees the buffer. */
int powerd_cmd_marshall(PowerdSendJob* job, const PowerdCmd* cmd) {
  if (!job || !cmd) return -1;
  const int with_item = cmd->data != NULL;
  const size_t content = with_item ? POWERD_ITEM_HEADER_LEN + POWERD_CFG_MEMORY_LEN : 0;
  const size_t size = PS_IPC_COM_HEADER_LEN + content;
  uint8_t* buf = (uint8_t*)malloc(size);
  if (!buf) return -1;
  put_be16(buf, 0);
  put_be16(buf + 2, cmd->type);
  put_be32(buf + 4, (uint32_t)content);
  if (with_item) {
    uint8_t* item = buf + PS_IPC_COM_HEADER_LEN;
    put_be16(item, POWERD_CFG_MEMORY);
    put_be16(item + 2, POWERD_CFG_MEMORY_LEN);
    /* The address travels in this process's own byte order. */
    memcpy(item + POWERD_ITEM_HEADER_LEN, &cmd->data, POWERD_CFG_MEMORY_LEN);
  }
  job->buffer = buf;
  job->length = size;
  return 0;
}

/* *holder is cleared before anything else, so every early return leaves it null; a failed
   allocation returns 0 with *holder null, which is why callers check the pointer as well as the
   result. */
int powerd_cmd_unmarshall(PowerdRecvJob* job, PowerdCmd** holder) {
  if (!holder) return -1;
  *holder = NULL;
  if (!job) return -1;
  if (job->type != POWERD_COMMAND_TYPE) {
    POWERC_LOGD("Unhandled Command Type %d at cmd_unmarshall\n", job->type);
    return -1;
  }
  PowerdCmd* cmd;
  if (powerd_cmd_create(&cmd) != 0) return 0;
  cmd->type = POWERD_COMMAND_TYPE;

  const uint64_t total = job->content ? job->contentLength : 0;
  uint64_t consumed = 0;
  while (consumed < total) {
    const uint64_t left = total - consumed;
    /* A tail too short for an item header would be read past the content. */
    if (left < POWERD_ITEM_HEADER_LEN) {
      POWERC_LOGD("cmd_unmarshall %lu trailing bytes, no item\n", (unsigned long)left);
      break;
    }
    const uint8_t* item = job->content + consumed;
    const uint16_t cfg_type = get_be16(item);
    const uint16_t cfg_len = get_be16(item + 2);
    if (cfg_type != POWERD_CFG_MEMORY) {
      POWERC_LOGD("vCfgType:%d not found\n", cfg_type);
      break;
    }
    /* An item of the wrong length, or one running past the content, is logged and skipped, but
       consumed still advances by its declared length: with 10 bytes left and cfg_len 8 it moves
       12, past total, and the loop ends. Of several valid items, the last one's address is kept. */
    if (cfg_len != POWERD_CFG_MEMORY_LEN || left < (uint64_t)cfg_len + POWERD_ITEM_HEADER_LEN) {
      POWERC_LOGD("_PS_Cfg_Hdler_MEMORY\n");
    } else {
      memcpy(&cmd->data, item + POWERD_ITEM_HEADER_LEN, POWERD_CFG_MEMORY_LEN);
    }
    consumed += (uint64_t)cfg_len + POWERD_ITEM_HEADER_LEN;
  }
  *holder = cmd;
  return 0;
}

/* Bytes 01 02 03 with length 3 give 0x00030201; bytes past the fourth are ignored. */
uint32_t pletoh32(const uint8_t* bytes, size_t length) {
  uint32_t v = 0;
  if (!bytes) return 0;
  const size_t n = length < 4 ? length : 4;
  for (size_t i = 0; i < n; ++i) v |= (uint32_t)bytes[i] << (8 * i);
  return v;
}
