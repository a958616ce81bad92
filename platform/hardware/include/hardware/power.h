/* The legacy power module (libhardware module id "power"): a hw_module_t-headed
 * record whose entries a power HAL calls. The layout is the handset's ABI. */
#ifndef KV_HARDWARE_POWER_H
#define KV_HARDWARE_POWER_H

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POWER_MODULE_API_VERSION_0_2 HARDWARE_MODULE_API_VERSION(0, 2)
#define POWER_HARDWARE_MODULE_ID "power"

typedef enum {
  POWER_HINT_VSYNC = 1,
  POWER_HINT_INTERACTION = 2,
  POWER_HINT_VIDEO_ENCODE = 3,
  POWER_HINT_VIDEO_DECODE = 4,
  POWER_HINT_LOW_POWER = 5,
  POWER_HINT_SUSTAINED_PERFORMANCE = 6,
  POWER_HINT_VR_MODE = 7,
  POWER_HINT_LAUNCH = 8
} power_hint_t;

typedef enum { POWER_FEATURE_DOUBLE_TAP_TO_WAKE = 1 } feature_t;

typedef struct power_module {
  struct hw_module_t common;
  /* Called once when the power HAL starts. */
  void (*init)(struct power_module* module);
  void (*setInteractive)(struct power_module* module, int on);
  void (*powerHint)(struct power_module* module, power_hint_t hint, void* data);
  /* May be null: the board has no switchable features. */
  void (*setFeature)(struct power_module* module, feature_t feature, int state);
} power_module_t;

#ifdef __cplusplus
}
#endif

#if defined(__LP64__)
KV_HW_STATIC_ASSERT(offsetof(struct power_module, init) == 248, "power_module.init");
KV_HW_STATIC_ASSERT(offsetof(struct power_module, setFeature) == 272, "power_module.setFeature");
#else
KV_HW_STATIC_ASSERT(offsetof(struct power_module, init) == 128, "power_module.init");
KV_HW_STATIC_ASSERT(offsetof(struct power_module, setFeature) == 140, "power_module.setFeature");
#endif

#endif
