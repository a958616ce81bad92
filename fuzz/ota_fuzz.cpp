// Arbitrary bytes as the "para" partition: the OTA tool runs over it in a
// fresh boot. Only a flag word of 1 is cleared (to 0) and reported as "1";
// every other partition is left byte for byte and reported as "0".
#include <cutils/properties.h>
#include <cutils/properties_boot.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "OtaResult.h"
#include "handset_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHandset();
  if (kv_property_reset_for_boot() < 0) __builtin_trap();
  const std::string before(reinterpret_cast<const char*>(data), size);
  writeHandsetFile(kParaPartition, before);

  if (ota_result_tool_main() != 0) __builtin_trap();

  int32_t word = 0;
  const bool flagged = size >= kOtaResultOffset + sizeof word &&
                       (memcpy(&word, data + kOtaResultOffset, sizeof word), word == 1);
  std::string expected = before;
  if (flagged) memset(&expected[kOtaResultOffset], 0, sizeof word);
  if (readHandsetFile(kParaPartition) != expected) __builtin_trap();
  char value[PROPERTY_VALUE_MAX] = "";
  property_get(kOtaUpdateProperty, value, "");
  if (strcmp(value, flagged ? "1" : "0") != 0) __builtin_trap();

  removeHandsetFile(kParaPartition);
  return 0;
}
