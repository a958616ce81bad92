// The OTA flag word in the "para" partition and the boot property it becomes.
#pragma once

// Raw partition the over-the-air update machinery leaves its flag in.
inline constexpr const char* kParaPartition = "/dev/block/platform/bootdevice/by-name/para";
// Byte offset of the flag: a little-endian signed 32-bit word, 1 while an
// applied update has not been reported.
inline constexpr int kOtaResultOffset = 2560;
inline constexpr const char* kOtaUpdateProperty = "ro.vorna.otaupdate";

// The word at `offset` of the partition, or -1 on any failure (logged).
int get_ota_result(int offset);
// Writes `value` as the word at `offset` and syncs; 0, or -1 on any failure (logged).
int set_ota_result(int value, int offset);

// The program: reports the flag once as the property and clears it. Always 0.
int ota_result_tool_main();
