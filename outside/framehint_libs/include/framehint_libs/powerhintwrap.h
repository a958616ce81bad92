/* libpowerhintwrap: the power HAL's hints, queries, application states and
 * scenarios for the framework's power wrapper. Each call is written to the log
 * under "libpowerhintwrap" with its arguments (a null string as (null)) and
 * returns the library's call number (1, 2, ...), so that scnReg hands out
 * increasing handles. */
#ifndef KV_POWERHINTWRAP_H
#define KV_POWERHINTWRAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t PowerHal_Wrap_zyrPowerHint(int32_t hint, int32_t data);
int32_t PowerHal_Wrap_zyrCusPowerHint(int32_t hint, int32_t data);
int32_t PowerHal_Wrap_querySysInfo(int32_t cmd, int32_t param);
int32_t PowerHal_Wrap_notifyAppState(const char* package, const char* activity, int32_t pid,
                                     int32_t state);
int32_t PowerHal_Wrap_scnReg(void);
int32_t PowerHal_Wrap_scnConfig(int32_t handle, int32_t cmd, int32_t param1, int32_t param2,
                                int32_t param3, int32_t param4);
int32_t PowerHal_Wrap_scnUnreg(int32_t handle);
/* Absent from the variant built with POWERHINTWRAP_NO_SCN_ENABLE. */
int32_t PowerHal_Wrap_scnEnable(int32_t handle, int32_t timeout);
int32_t PowerHal_Wrap_scnDisable(int32_t handle);
int32_t PowerHal_Wrap_scnUltraCfg(int32_t handle, int32_t cmd, int32_t param1, int32_t param2,
                                  int32_t param3, int32_t param4);

#ifdef __cplusplus
}
#endif

#endif
