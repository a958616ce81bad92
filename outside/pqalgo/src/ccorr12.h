// The colour-correction coefficient form of the display engine: a 12-bit
// two's-complement number in a 32-bit word, 1024 = unity gain.
#pragma once

#include <stdint.h>

namespace pqalgo {

constexpr int kCcorrUnity = 1024;
constexpr int kCcorrMax = 2047;

inline int ccorrToSigned(uint32_t word) {
  const int v = static_cast<int>(word & 0xFFFu);
  return v > kCcorrMax ? v - 4096 : v;
}

inline uint32_t ccorrFromSigned(int64_t value) {
  if (value > kCcorrMax) value = kCcorrMax;
  if (value < -kCcorrMax) value = -kCcorrMax;
  return static_cast<uint32_t>(value) & 0xFFFu;
}

}  // namespace pqalgo
