/* Symbols the power library exports; everything else in it is hidden. */
#ifndef KV_POWER_EXPORT_H
#define KV_POWER_EXPORT_H

#define POWER_EXPORT __attribute__((visibility("default")))

#endif
