// Deterministic noise of the simulated sensors: numbers fixed by a hash of
// their inputs, so that a scene gives the same values for the same samples.
#pragma once

#include <stdint.h>

namespace kv::sim {

// The splitmix64 finaliser: every input bit moves about half the output bits.
uint64_t mixBits(uint64_t x);

// Hashed bits as a number in [-1, 1).
double unitOf(uint64_t bits);

// A number in [-1, 1) fixed by the sensor id, the axis and the sample (a
// sequence number or a timestamp).
double noiseOf(int id, int axis, uint64_t sample);

}  // namespace kv::sim
