// ota-result-tool: turns the flag word into "ro.vorna.otaupdate" for this boot.
#include <cutils/properties.h>
#include <errno.h>
#include <log/log.h>
#include <string.h>

#include "OtaResult.h"

int ota_result_tool_main() {
  const int result = get_ota_result(kOtaResultOffset);
  __android_log_print(ANDROID_LOG_DEBUG, nullptr, "MYTEST server start 3 result=%d,err=%s", result,
                      strerror(errno));
  if (result != 1) {
    property_set(kOtaUpdateProperty, "0");
    return 0;
  }
  __android_log_print(ANDROID_LOG_DEBUG, nullptr, "MYTEST server start 4");
  const int cleared = set_ota_result(0, kOtaResultOffset);
  __android_log_print(ANDROID_LOG_DEBUG, nullptr, "MYTEST set_ota_result result = %d\n", cleared);
  if (cleared != 0) {
    // Still 1 on the partition (most likely): a later run reports it.
    property_set(kOtaUpdateProperty, "0");
    return 0;
  }
  if (property_set(kOtaUpdateProperty, "1") != 0) {
    // The flag is cleared but the update was not reported (the property may
    // already be set in this boot): put the flag back so that a later boot
    // reports it, rather than losing it.
    __android_log_print(ANDROID_LOG_ERROR, nullptr, "MYTEST Failed setting %s\n(%s)\n",
                        kOtaUpdateProperty, strerror(errno));
    set_ota_result(1, kOtaResultOffset);
  }
  return 0;
}
