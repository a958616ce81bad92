/* libpowerhintwrap: records each power call in the log. Built a second time
 * with POWERHINTWRAP_NO_SCN_ENABLE, lacking PowerHal_Wrap_scnEnable. */
#include "framehint_libs/powerhintwrap.h"

#include <inttypes.h>

#include "call_log.h"

/* Log tag for this library; gCalls below is this file's own counter, apart from libframeperf's. */
static const char kTag[] = "libpowerhintwrap";
/* Every entry point here shares this counter, so the handle from scnReg is the count of all calls
   so far, not of registrations: a power hint followed by scnReg returns 2. */
static _Atomic int32_t gCalls;

/* I32 pastes PRId32 into each format by literal concatenation, so call_log_record's printf
   attribute still checks every format against its int32_t arguments. */
#define I32 "%" PRId32
/* Six comma-separated int32 fields: the handle, cmd and four params of scnConfig and scnUltraCfg. */
#define SIX_I32 I32 ", " I32 ", " I32 ", " I32 ", " I32 ", " I32

CALL_LOG_EXPORT int32_t PowerHal_Wrap_zyrPowerHint(int32_t hint, int32_t data) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_zyrPowerHint(" I32 ", " I32 ")", hint, data);
}

CALL_LOG_EXPORT int32_t PowerHal_Wrap_zyrCusPowerHint(int32_t hint, int32_t data) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_zyrCusPowerHint(" I32 ", " I32 ")", hint,
                         data);
}

CALL_LOG_EXPORT int32_t PowerHal_Wrap_querySysInfo(int32_t cmd, int32_t param) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_querySysInfo(" I32 ", " I32 ")", cmd, param);
}

CALL_LOG_EXPORT int32_t PowerHal_Wrap_notifyAppState(const char* package, const char* activity,
                                                     int32_t pid, int32_t state) {
  /* CALL_LOG_STR supplies three arguments per string to fill each %s%s%s: package "a", activity
     NULL, pid 7 and state 1 log PowerHal_Wrap_notifyAppState("a", (null), 7, 1). */
  return call_log_record(kTag, &gCalls,
                         "PowerHal_Wrap_notifyAppState(%s%s%s, %s%s%s, " I32 ", " I32 ")",
                         CALL_LOG_STR(package), CALL_LOG_STR(activity), pid, state);
}

/* Nothing stores the returned handle, so the scn calls that follow accept any handle value and
   only log it. */
CALL_LOG_EXPORT int32_t PowerHal_Wrap_scnReg(void) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_scnReg()");
}

CALL_LOG_EXPORT int32_t PowerHal_Wrap_scnConfig(int32_t handle, int32_t cmd, int32_t param1,
                                                int32_t param2, int32_t param3, int32_t param4) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_scnConfig(" SIX_I32 ")", handle, cmd,
                         param1, param2, param3, param4);
}

CALL_LOG_EXPORT int32_t PowerHal_Wrap_scnUnreg(int32_t handle) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_scnUnreg(" I32 ")", handle);
}

#ifndef POWERHINTWRAP_NO_SCN_ENABLE
CALL_LOG_EXPORT int32_t PowerHal_Wrap_scnEnable(int32_t handle, int32_t timeout) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_scnEnable(" I32 ", " I32 ")", handle,
                         timeout);
}
#endif

CALL_LOG_EXPORT int32_t PowerHal_Wrap_scnDisable(int32_t handle) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_scnDisable(" I32 ")", handle);
}

CALL_LOG_EXPORT int32_t PowerHal_Wrap_scnUltraCfg(int32_t handle, int32_t cmd, int32_t param1,
                                                  int32_t param2, int32_t param3, int32_t param4) {
  return call_log_record(kTag, &gCalls, "PowerHal_Wrap_scnUltraCfg(" SIX_I32 ")", handle, cmd,
                         param1, param2, param3, param4);
}
