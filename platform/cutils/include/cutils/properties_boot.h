/* What the property service does at boot, for the simulated handset: the store
 * of a new boot holds only the persistent properties ("persist." names) of the
 * previous one. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Drops every property but the "persist." ones from the store of the handset
 * named by KV_ROOT. Returns the number of properties kept, or -1 with errno
 * set when the store cannot be rewritten. */
int kv_property_reset_for_boot(void);

#ifdef __cplusplus
}
#endif
