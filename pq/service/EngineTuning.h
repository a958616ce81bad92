// The tuning buffers of the blue-light and transition engines: a tuning tool
// reads out what an engine stage took in or gave out, or overwrites it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "pqalgo/PQAlgo.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

enum EngineBuffer { BLUE_LIGHT_INPUT, BLUE_LIGHT_OUTPUT, TRANSITION_INPUT, TRANSITION_OUTPUT, ENGINE_BUFFER_COUNT };

// The mode word of a buffer.
constexpr uint32_t ENGINE_TUNING_OFF = 0;
constexpr uint32_t ENGINE_TUNING_READ_OUT = 1;
constexpr uint32_t ENGINE_TUNING_OVERWRITE = 2;

constexpr size_t BLUE_LIGHT_BUFFER_SIZE = 592;
constexpr size_t TRANSITION_BUFFER_SIZE = 600;
static_assert(sizeof(ColorRegisters) == BLUE_LIGHT_BUFFER_SIZE, "blue-light buffers hold ColorRegisters");
static_assert(sizeof(TPQTransitionInput) == TRANSITION_BUFFER_SIZE,
              "transition buffers hold TPQTransitionInput");

struct EngineTuningBuffer {
  uint32_t mode = ENGINE_TUNING_OFF;
  // Made by the first mode change, zeroed: a read before the first frame or
  // overwrite shows zeros, never what the heap held.
  std::unique_ptr<uint32_t[]> words;

  // A stage's registers (`size` bytes) passing the buffer: replaced by it in
  // overwrite mode, copied into it in read-out mode.
  void pass(void* regs, size_t size);
};

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
