// Log lines of the daemon: libteelog's imsg_log_write at the error level, the
// first %s of every format being "ERROR".
#pragma once

#include <teelog/imsg_log.h>

namespace android {

constexpr int kCapiLogLevel = 6;
constexpr const char* kCapiLogLabel = "ERROR";
constexpr const char* kCapiServiceTag = "vendor.quorvantis.hardware.capi@2.0-service";
constexpr const char* kCapiDeviceTag = "vendor.quorvantis.hardware.capi@2.0-impl";
constexpr const char* kCapiProxyTag = "ClientApi-Daemon-Proxy";

}  // namespace android

#define CAPI_LOG(tag, fmt, ...) \
  imsg_log_write(::android::kCapiLogLevel, tag, fmt, ::android::kCapiLogLabel, ##__VA_ARGS__)
