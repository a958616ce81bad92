/* The TEE driver's user interface as the client-API daemon uses it: device
 * nodes "/dev/tee%zu", ioctl type 0xA4, the records of each request and the
 * GlobalPlatform client status values. Integers are little-endian. */
#ifndef KV_CAPI_TEE_IOCTL_H
#define KV_CAPI_TEE_IOCTL_H

#include <stddef.h>
#include <stdint.h>
#include <sys/ioctl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TEE_DEVICE_PATH_FORMAT "/dev/tee%zu"
#define TEE_DEVICE_COUNT 10
#define TEE_IOC_MAGIC 0xA4

#define TEE_GEN_CAP_GP (1u << 0)

struct tee_ioctl_version_data {
  uint32_t impl_id;
  uint32_t impl_caps;
  uint32_t gen_caps;
};

struct tee_ioctl_shm_alloc_data {
  uint64_t size;
  uint32_t flags;
  int32_t id;
};

/* Open session and invoke: the address and length of the argument block in
 * the caller's memory. */
struct tee_ioctl_buf_data {
  uint64_t buf_ptr;
  uint64_t buf_len;
};

struct tee_ioctl_cancel_arg {
  uint32_t cancel_id;
  uint32_t session;
};

struct tee_ioctl_close_session_arg {
  uint32_t session;
};

#define TEE_HOSTNAME_SIZE 16
struct tee_ioctl_hostname {
  char name[TEE_HOSTNAME_SIZE];
};

struct tee_ioctl_shm_register_fd_data {
  int64_t fd;
  uint64_t size;
  uint32_t flags;
  int32_t id;
} __attribute__((aligned(8)));

#define TEE_SHM_OP_GET_PA 0
#define TEE_SHM_OP_FLUSH_CACHE 1
struct tee_ioctl_shm_op_data {
  int32_t id;
  uint32_t op;
  uint64_t pa;
};

/* The argument block of open session and invoke (at buf_ptr, buf_len bytes):
 * the argument header followed by num_params parameters. A value parameter
 * carries a and b (c unused); a memory reference names a shared-memory object
 * by its ID in c, with the offset in a and the size in b. */
#define TEE_IOCTL_PARAM_ATTR_TYPE_NONE 0
#define TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INPUT 1
#define TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_OUTPUT 2
#define TEE_IOCTL_PARAM_ATTR_TYPE_VALUE_INOUT 3
#define TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INPUT 5
#define TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_OUTPUT 6
#define TEE_IOCTL_PARAM_ATTR_TYPE_MEMREF_INOUT 7

struct tee_ioctl_param {
  uint64_t attr;
  uint64_t a;
  uint64_t b;
  uint64_t c;
};

#define TEE_IOCTL_UUID_LEN 16
struct tee_ioctl_open_session_arg {
  uint8_t uuid[TEE_IOCTL_UUID_LEN];
  uint8_t clnt_uuid[TEE_IOCTL_UUID_LEN];
  uint32_t clnt_login;
  uint32_t cancel_id;
  uint32_t session;    /* out */
  uint32_t ret;        /* out: a TEEC status */
  uint32_t ret_origin; /* out: a TEEC_ORIGIN_* value */
  uint32_t num_params;
  /* struct tee_ioctl_param params[num_params] follow */
};

struct tee_ioctl_invoke_arg {
  uint32_t func;
  uint32_t session;
  uint32_t cancel_id;
  uint32_t ret;        /* out */
  uint32_t ret_origin; /* out */
  uint32_t num_params;
  /* struct tee_ioctl_param params[num_params] follow */
};

#define TEE_IOC_VERSION _IOR(TEE_IOC_MAGIC, 0, struct tee_ioctl_version_data)
#define TEE_IOC_SHM_ALLOC _IOWR(TEE_IOC_MAGIC, 1, struct tee_ioctl_shm_alloc_data)
#define TEE_IOC_OPEN_SESSION _IOR(TEE_IOC_MAGIC, 2, struct tee_ioctl_buf_data)
#define TEE_IOC_INVOKE _IOR(TEE_IOC_MAGIC, 3, struct tee_ioctl_buf_data)
#define TEE_IOC_CANCEL _IOR(TEE_IOC_MAGIC, 4, struct tee_ioctl_cancel_arg)
#define TEE_IOC_CLOSE_SESSION _IOR(TEE_IOC_MAGIC, 5, struct tee_ioctl_close_session_arg)
#define TEE_IOC_SET_HOSTNAME _IOR(TEE_IOC_MAGIC, 8, struct tee_ioctl_hostname)
#define TEE_IOC_SHM_REGISTER_FD _IOWR(TEE_IOC_MAGIC, 8, struct tee_ioctl_shm_register_fd_data)
#define TEE_IOC_SHM_OP _IOWR(TEE_IOC_MAGIC, 10, struct tee_ioctl_shm_op_data)

/* GlobalPlatform TEE Client API status values. */
#define TEEC_SUCCESS 0x00000000u
#define TEEC_ERROR_GENERIC 0xFFFF0000u
#define TEEC_ERROR_BAD_PARAMETERS 0xFFFF0006u
#define TEEC_ERROR_ITEM_NOT_FOUND 0xFFFF0008u
#define TEEC_ERROR_OUT_OF_MEMORY 0xFFFF000Cu
#define TEEC_ERROR_SHORT_BUFFER 0xFFFF0010u

/* Where a status in ret came from (ret_origin). */
#define TEEC_ORIGIN_API 1u
#define TEEC_ORIGIN_COMMS 2u
#define TEEC_ORIGIN_TEE 3u
#define TEEC_ORIGIN_TRUSTED_APP 4u

#ifdef __cplusplus
}
#define KV_TEE_STATIC_ASSERT static_assert
#else
#define KV_TEE_STATIC_ASSERT _Static_assert
#endif
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_version_data) == 12, "tee_ioctl_version_data");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_shm_alloc_data) == 16, "tee_ioctl_shm_alloc_data");
KV_TEE_STATIC_ASSERT(offsetof(struct tee_ioctl_shm_alloc_data, id) == 12, "tee_ioctl_shm_alloc_data.id");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_buf_data) == 16, "tee_ioctl_buf_data");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_cancel_arg) == 8, "tee_ioctl_cancel_arg");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_close_session_arg) == 4, "tee_ioctl_close_session_arg");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_hostname) == 16, "tee_ioctl_hostname");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_shm_register_fd_data) == 24, "tee_ioctl_shm_register_fd_data");
KV_TEE_STATIC_ASSERT(offsetof(struct tee_ioctl_shm_register_fd_data, id) == 20, "register_fd_data.id");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_shm_op_data) == 16, "tee_ioctl_shm_op_data");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_param) == 32, "tee_ioctl_param");
KV_TEE_STATIC_ASSERT(offsetof(struct tee_ioctl_param, c) == 24, "tee_ioctl_param.c");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_open_session_arg) == 56, "tee_ioctl_open_session_arg");
KV_TEE_STATIC_ASSERT(offsetof(struct tee_ioctl_open_session_arg, clnt_login) == 32, "open_session_arg.clnt_login");
KV_TEE_STATIC_ASSERT(offsetof(struct tee_ioctl_open_session_arg, num_params) == 52, "open_session_arg.num_params");
KV_TEE_STATIC_ASSERT(sizeof(struct tee_ioctl_invoke_arg) == 24, "tee_ioctl_invoke_arg");
KV_TEE_STATIC_ASSERT(offsetof(struct tee_ioctl_invoke_arg, num_params) == 20, "invoke_arg.num_params");
KV_TEE_STATIC_ASSERT(TEE_IOC_VERSION == 0x800CA400u, "TEE_IOC_VERSION");
KV_TEE_STATIC_ASSERT(TEE_IOC_SHM_ALLOC == 0xC010A401u, "TEE_IOC_SHM_ALLOC");
KV_TEE_STATIC_ASSERT(TEE_IOC_OPEN_SESSION == 0x8010A402u, "TEE_IOC_OPEN_SESSION");
KV_TEE_STATIC_ASSERT(TEE_IOC_INVOKE == 0x8010A403u, "TEE_IOC_INVOKE");
KV_TEE_STATIC_ASSERT(TEE_IOC_CANCEL == 0x8008A404u, "TEE_IOC_CANCEL");
KV_TEE_STATIC_ASSERT(TEE_IOC_CLOSE_SESSION == 0x8004A405u, "TEE_IOC_CLOSE_SESSION");
KV_TEE_STATIC_ASSERT(TEE_IOC_SET_HOSTNAME == 0x8010A408u, "TEE_IOC_SET_HOSTNAME");
KV_TEE_STATIC_ASSERT(TEE_IOC_SHM_REGISTER_FD == 0xC018A408u, "TEE_IOC_SHM_REGISTER_FD");
KV_TEE_STATIC_ASSERT(TEE_IOC_SHM_OP == 0xC010A40Au, "TEE_IOC_SHM_OP");
#undef KV_TEE_STATIC_ASSERT

#endif
