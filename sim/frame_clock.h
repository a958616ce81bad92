// The display's frame ticks: at multiples of the frame period after an epoch
// on the steady clock, numbered from 1 upwards.
#pragma once

#include <stdint.h>

#include <chrono>

namespace kv::sim {

class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  struct Tick {
    Clock::time_point at;
    uint64_t frame;
  };

  // `period` must be positive.
  FrameClock(Clock::time_point epoch, std::chrono::microseconds period);

  // The first tick strictly after `now`.
  Tick next(Clock::time_point now) const;
  // Ticks continue from `now` at `period` (positive); the frames that passed
  // before keep their numbers and later ones are numbered after them.
  void setPeriod(Clock::time_point now, std::chrono::microseconds period);
  std::chrono::microseconds period() const { return period_; }

 private:
  Clock::time_point epoch_;
  std::chrono::microseconds period_;
  uint64_t base_ = 0;  // frames numbered before the epoch
};

}  // namespace kv::sim
