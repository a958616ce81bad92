/* Stand-in for the board's legacy power module (hw_get_module("power")). It
 * only logs what the board would do. Built in variants: with or without an
 * `open` method (a failing one too) and with or without `setFeature`. */
#include <android/log.h>
#include <hardware/power.h>
#include <string.h>

#define TAG "PowerModule"

static void power_init(struct power_module* module) {
  (void)module;
  __android_log_print(ANDROID_LOG_INFO, TAG, "init: cpu governor and input boost ready");
}

static void power_set_interactive(struct power_module* module, int on) {
  (void)module;
  __android_log_print(ANDROID_LOG_INFO, TAG, "setInteractive %d", on);
}

static void power_hint(struct power_module* module, power_hint_t hint, void* data) {
  (void)module;
  (void)data;
  __android_log_print(ANDROID_LOG_INFO, TAG, "powerHint %d", (int)hint);
}

#if KV_POWER_MODULE_SET_FEATURE
static void power_set_feature(struct power_module* module, feature_t feature, int state) {
  __android_log_print(ANDROID_LOG_INFO, TAG, "setFeature %d %d (%s)", (int)feature, state,
                      module->common.id ? module->common.id : "?");
}
#define KV_SET_FEATURE power_set_feature
#else
#define KV_SET_FEATURE NULL
#endif

#if KV_POWER_MODULE_OPEN
/* The device the board hands out is a power_module_t of its own, which power
 * HALs use in place of the module; one per process, never released. */
static power_module_t power_device;

static int power_open(const struct hw_module_t* module, const char* id,
                      struct hw_device_t** device) {
  if (KV_POWER_MODULE_OPEN < 0 || !device || !id || strcmp(id, POWER_HARDWARE_MODULE_ID) != 0)
    return -22; /* -EINVAL */
  memcpy(&power_device.common, module, sizeof(power_device.common));
  power_device.init = power_init;
  power_device.setInteractive = power_set_interactive;
  power_device.powerHint = power_hint;
  power_device.setFeature = KV_SET_FEATURE;
  __android_log_print(ANDROID_LOG_INFO, TAG, "open %s", id);
  *device = (struct hw_device_t*)&power_device;
  return 0;
}

static struct hw_module_methods_t power_methods = {.open = power_open};
#define KV_METHODS &power_methods
#else
#define KV_METHODS NULL
#endif

__attribute__((visibility("default"))) power_module_t HAL_MODULE_INFO_SYM = {
    .common =
        {
            .tag = HARDWARE_MODULE_TAG,
            .module_api_version = POWER_MODULE_API_VERSION_0_2,
            .hal_api_version = HARDWARE_HAL_API_VERSION,
            .id = POWER_HARDWARE_MODULE_ID,
            .name = "kv2104 power module (" KV_POWER_MODULE_VARIANT ")",
            .author = "Korvalen",
            .methods = KV_METHODS,
        },
    .init = power_init,
    .setInteractive = power_set_interactive,
    .powerHint = power_hint,
    .setFeature = KV_SET_FEATURE,
};
