// Frame ticks of the simulated display.
#include "frame_clock.h"

namespace kv::sim {

namespace {

// Whole periods from `epoch` to `now` (0 before the epoch).
uint64_t periodsSince(FrameClock::Clock::time_point epoch, FrameClock::Clock::time_point now,
                      std::chrono::microseconds period) {
  if (now <= epoch) return 0;
  return static_cast<uint64_t>((now - epoch) / period);
}

}  // namespace

FrameClock::FrameClock(Clock::time_point epoch, std::chrono::microseconds period)
    : epoch_(epoch), period_(period) {}

FrameClock::Tick FrameClock::next(Clock::time_point now) const {
  uint64_t k = periodsSince(epoch_, now, period_) + 1;
  return Tick{epoch_ + period_ * static_cast<int64_t>(k), base_ + k};
}

void FrameClock::setPeriod(Clock::time_point now, std::chrono::microseconds period) {
  if (now > epoch_) {
    base_ += periodsSince(epoch_, now, period_);
    epoch_ = now;
  }
  period_ = period;
}

}  // namespace kv::sim
