// Tuning-field requests of clients through the service's dispatch. Input:
// records of 13 bytes - a flag byte, then module, field and value as
// little-endian 32-bit words. Flag bit 0: read instead of write; bit 1: the
// module is one the service serves (the word picks it); bit 2: the field is
// one of the edges (the word picks it).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "pq_fuzz_support.h"

namespace {

const int32_t kModules[] = {0,     0x3,   0x4,   0x7,   0x10,  0x11,  0x12,  0x30,  0x31,
                            0x32,  0x110, 0x111, 0x112, 0x120, 0x121, 0x122, 0x130, 0x131,
                            0x132, 0x140, 0x141, 0x142, 0x150, 0x151, 0x152, 0x160, 0x161,
                            0x162, 0x170, 0x171, 0x172};
const int32_t kFields[] = {0xFFFF, 0xFFFE, 0, 4, 588, 592, 596, 600, 2024, 2027, 2028, -4, -1, 0x7FFFFFFC};

int32_t word(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

template <size_t N>
int32_t pick(const int32_t (&table)[N], int32_t w) {
  return table[static_cast<uint32_t>(w) % N];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& pq = pqFuzzService();
  for (size_t at = 0; at + 13 <= size; at += 13) {
    const uint8_t flags = data[at];
    int32_t module = word(data + at + 1);
    int32_t field = word(data + at + 5);
    const int32_t value = word(data + at + 9);
    if (flags & 2) module = pick(kModules, module);
    if (flags & 4) field = pick(kFields, field);
    if (flags & 1) {
      int32_t out = 0x5A5A5A5A;
      int ret = pq.getTuningField_impl(module, field, &out);
      if (ret != 0 && ret != -75) __builtin_trap();
    } else {
      int ret = pq.setTuningField_impl(module, field, value);
      if (ret != 0 && ret != -75) __builtin_trap();
    }
  }
  return 0;
}
