// The daemon's side of the TEE driver: every operation works on the descriptor
// it is given and keeps no state. One proxy serves the whole process.
#pragma once

#include <capi/tee_ioctl.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

#include <cstdint>

struct TEEC_Context {
  int32_t fd;
};
static_assert(sizeof(TEEC_Context) == 4, "TEEC_Context");

struct TEEC_Session {
  TEEC_Context* ctx;
  uint32_t session_id;
};

namespace android {

class QorxClientApiDaemonProxy : public RefBase {
 public:
  QorxClientApiDaemonProxy() = default;
  ~QorxClientApiDaemonProxy() override = default;

  // The process's proxy, created on first use.
  static sp<QorxClientApiDaemonProxy> getInstance();

  virtual uint32_t qorx_initialize_context(const char* name, TEEC_Context* ctx);
  virtual uint32_t qorx_open_session(int fd, unsigned long address, unsigned int length);
  virtual uint32_t qorx_invoke_command(int fd, unsigned long address, unsigned int length);
  virtual void qorx_close_session(TEEC_Session* session);
  virtual int qorx_shm_alloc(int fd, unsigned long size, int* id);
  virtual int qorx_shm_register_fd(int fd, tee_ioctl_shm_register_fd_data* data);
  virtual void qorx_request_cancel(int fd, tee_ioctl_cancel_arg* arg);
  virtual uint32_t qorx_shm_get_pa(int fd, int id, unsigned long* pa);
  virtual int qorx_shm_flush_cache(int fd, int id);
};

}  // namespace android
