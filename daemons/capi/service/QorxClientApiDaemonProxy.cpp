/*
 * Turns the daemon's requests into ioctls on TEE device descriptors through the kv_dev_* calls,
 * and maps the driver's results to TEEC status codes or descriptor numbers.
 * qorx_initialize_context alone opens device nodes, and its descriptor becomes the client's
 * context. Every other method acts on the descriptor it is given, which must stay open for the
 * whole call. getInstance hands every caller the same proxy. Failures are logged under the proxy
 * tag, with errno where the format has a slot for it.
 */
#include "QorxClientApiDaemonProxy.h"

#include <errno.h>
#include <fcntl.h>
#include <kv/devsim.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "ImsgLog.h"

namespace android {

namespace {

constexpr const char* kTag = kCapiProxyTag;

// Open session and invoke share the request record and the status mapping.
uint32_t passBlock(int fd, unsigned long request, unsigned long address, unsigned int length) {
  // Only the block's address and length go to the driver, so whatever the driver writes back lands
  // in the caller's own block.
  tee_ioctl_buf_data buf{};
  buf.buf_ptr = address;
  buf.buf_len = length;
  if (kv_dev_ioctl(fd, request, &buf) == 0) return TEEC_SUCCESS;
  // errno is saved before logging because the log call may change it.
  int error = errno;
  if (request == TEE_IOC_OPEN_SESSION) {
    CAPI_LOG(kTag, "[%s]: TEE_IOC_OPEN_SESSION failed errno: %d", error);
  } else {
    CAPI_LOG(kTag, "[%s]: TEE_IOC_INVOKE failed");
  }
  // Only ENOMEM becomes out-of-memory; any other errno, EIO included, becomes TEEC_ERROR_GENERIC.
  return error == ENOMEM ? TEEC_ERROR_OUT_OF_MEMORY : TEEC_ERROR_GENERIC;
}

}  // namespace

sp<QorxClientApiDaemonProxy> QorxClientApiDaemonProxy::getInstance() {
  // Function-local statics with a mutex create the proxy once, on the first call, even when
  // threads race; later calls return the same sp.
  static std::mutex lock;
  static sp<QorxClientApiDaemonProxy> instance;
  std::lock_guard<std::mutex> guard(lock);
  if (instance == nullptr) instance = new QorxClientApiDaemonProxy();
  return instance;
}

uint32_t QorxClientApiDaemonProxy::qorx_initialize_context(const char* name, TEEC_Context* ctx) {
  // A null ctx is refused before any node is opened.
  if (ctx == nullptr) return TEEC_ERROR_BAD_PARAMETERS;
  tee_ioctl_hostname host{};
  // Only the exact name "tta" selects "tta"; null, empty, "ttax" or any other name falls back to
  // "bta_loader".
  const char* hostName = (name != nullptr && strcmp(name, "tta") == 0) ? "tta" : "bta_loader";
  // Copying at most size - 1 bytes into the zero-initialised field keeps the name terminated.
  strncpy(host.name, hostName, sizeof(host.name) - 1);
  // Nodes are tried from index 0 upward. The first node that opens, reports GP capability and
  // accepts the host name wins, and every node passed over is closed so that none stays open.
  for (size_t n = 0; n < TEE_DEVICE_COUNT; ++n) {
    char path[32];
    snprintf(path, sizeof(path), TEE_DEVICE_PATH_FORMAT, n);
    int fd = kv_dev_open(path, O_RDWR);
    if (fd < 0) {
      CAPI_LOG(kTag, "[%s]: tee device  open failed errno: %d", errno);
      continue;
    }
    tee_ioctl_version_data version{};
    if (kv_dev_ioctl(fd, TEE_IOC_VERSION, &version) != 0) {
      CAPI_LOG(kTag, "[%s]: TEE_IOC_VERSION failed");
      kv_dev_close(fd);
      continue;
    }
    // A node without GP capability is skipped without a log line.
    if ((version.gen_caps & TEE_GEN_CAP_GP) == 0) {
      kv_dev_close(fd);
      continue;
    }
    if (kv_dev_ioctl(fd, TEE_IOC_SET_HOSTNAME, &host) == 0) {
      // Only on this path does a descriptor leave the function.
      ctx->fd = fd;
      return TEEC_SUCCESS;
    }
    CAPI_LOG(kTag, "[%s]: TEE_IOC_SET_HOSTNAME failed");
    kv_dev_close(fd);
  }
  // Reached when no node qualified; ctx is left as the caller passed it.
  return TEEC_ERROR_ITEM_NOT_FOUND;
}

uint32_t QorxClientApiDaemonProxy::qorx_open_session(int fd, unsigned long address,
                                                      unsigned int length) {
  return passBlock(fd, TEE_IOC_OPEN_SESSION, address, length);
}

uint32_t QorxClientApiDaemonProxy::qorx_invoke_command(int fd, unsigned long address,
                                                        unsigned int length) {
  return passBlock(fd, TEE_IOC_INVOKE, address, length);
}

void QorxClientApiDaemonProxy::qorx_close_session(TEEC_Session* session) {
  // A session with no context has no descriptor to address, so it is ignored without a log line.
  if (session == nullptr || session->ctx == nullptr) return;
  tee_ioctl_close_session_arg arg{};
  arg.session = session->session_id;
  // A failed close is only logged; the caller gets no status.
  if (kv_dev_ioctl(session->ctx->fd, TEE_IOC_CLOSE_SESSION, &arg) != 0) {
    CAPI_LOG(kTag, "[%s]: Failed to close session 0x%x, errno is %d", session->session_id, errno);
  }
}

int QorxClientApiDaemonProxy::qorx_shm_alloc(int fd, unsigned long size, int* id) {
  tee_ioctl_shm_alloc_data data{};
  data.size = size;
  // A non-negative result is a new shared-memory descriptor, and data.id is the region id that
  // get_pa and flush take later.
  int shmFd = kv_dev_ioctl(fd, TEE_IOC_SHM_ALLOC, &data);
  if (shmFd < 0) {
    CAPI_LOG(kTag, "[%s]: qorx_shm_alloc failed, shm_fd is %d errno is %d", shmFd, errno);
    return -1;
  }
  // id may be null when the caller does not need it.
  if (id != nullptr) *id = data.id;
  return shmFd;
}

int QorxClientApiDaemonProxy::qorx_shm_register_fd(int fd, tee_ioctl_shm_register_fd_data* data) {
  int shmFd = kv_dev_ioctl(fd, TEE_IOC_SHM_REGISTER_FD, data);
  // Every negative driver result is folded into -1; on success the driver has filled data, its
  // size included.
  return shmFd < 0 ? -1 : shmFd;
}

void QorxClientApiDaemonProxy::qorx_request_cancel(int fd, tee_ioctl_cancel_arg* arg) {
  // A cancel failure is only logged, with the errno text.
  if (kv_dev_ioctl(fd, TEE_IOC_CANCEL, arg) != 0) {
    CAPI_LOG(kTag, "[%s]: TEE_IOC_CANCEL: %s", strerror(errno));
  }
}

uint32_t QorxClientApiDaemonProxy::qorx_shm_get_pa(int fd, int id, unsigned long* pa) {
  tee_ioctl_shm_op_data op{};
  op.id = id;
  op.op = TEE_SHM_OP_GET_PA;
  // Any negative result is GENERIC, and pa is not written.
  if (kv_dev_ioctl(fd, TEE_IOC_SHM_OP, &op) < 0) return TEEC_ERROR_GENERIC;
  if (pa != nullptr) *pa = static_cast<unsigned long>(op.pa);
  return TEEC_SUCCESS;
}

int QorxClientApiDaemonProxy::qorx_shm_flush_cache(int fd, int id) {
  tee_ioctl_shm_op_data op{};
  op.id = id;
  op.op = TEE_SHM_OP_FLUSH_CACHE;
  int result = kv_dev_ioctl(fd, TEE_IOC_SHM_OP, &op);
  // Negative driver results pass through unchanged; every other result becomes 0.
  return result < 0 ? result : 0;
}

}  // namespace android
