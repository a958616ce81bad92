// Deterministic noise from a hash of the sample.
#include "scene_noise.h"

namespace kv::sim {

uint64_t mixBits(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

double unitOf(uint64_t bits) {
  // Keeps the top 53 bits, so the quotient lies in [0, 2) and the result in [-1, 1): zero bits
  // give -1, all-ones bits give just under 1.
  return static_cast<double>(bits >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

double noiseOf(int id, int axis, uint64_t sample) {
  // Unsigned products and sums wrap, so negative ids and large samples are valid inputs.
  return unitOf(mixBits(sample * 0x9E3779B97F4A7C15ull +
                        static_cast<uint64_t>(id) * 0xBF58476D1CE4E5B9ull +
                        static_cast<uint64_t>(axis) * 0x94D049BB133111EBull));
}

}  // namespace kv::sim
