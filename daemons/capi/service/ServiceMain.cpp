/*
 * Builds the device on the process-wide proxy, sets up a two-thread HIDL pool that the calling
 * thread joins, registers the device as "default" and serves until the pool stops. The inner scope
 * drops this function's strong reference to the device before the shutdown line is logged.
 */
#include "ServiceMain.h"

#include <hidl/HidlTransportSupport.h>

#include "ClientApiDevice.h"
#include "ImsgLog.h"

using ::android::kCapiServiceTag;
using ::android::sp;
using ::vendor::quorvantis::hardware::capi::V2_0::implementation::ClientApiDevice;

int capi_service_main() {
  CAPI_LOG(kCapiServiceTag, "[%s]: Client Api Hardware service is starting");
  {
    sp<ClientApiDevice> device =
        new ClientApiDevice(::android::QorxClientApiDaemonProxy::getInstance());
    ::android::hardware::configureRpcThreadpool(2, true);
    ::android::status_t status = device->registerAsService("default");
    if (status != ::android::OK) {
      CAPI_LOG(kCapiServiceTag, "[%s]: Could not register service (%d).", status);
    } else {
      CAPI_LOG(kCapiServiceTag, "[%s]: CApi Daemon HAL Ready.");
      ::android::hardware::joinRpcThreadpool();
    }
  }
  CAPI_LOG(kCapiServiceTag, "[%s]: Client Api Hardware service is shutting down");
  return 1;
}
