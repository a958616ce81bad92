// Frame ticks: strictly after the time asked about, numbered on across a
// change of period.
#include "frame_clock.h"

#include <gtest/gtest.h>

namespace {

using kv::sim::FrameClock;
using namespace std::chrono_literals;

const FrameClock::Clock::time_point kEpoch{1000s};

TEST(FrameClock, NextTickIsTheFirstMultipleOfThePeriodAfterNow) {
  struct Case {
    FrameClock::Clock::duration sinceEpoch;
    FrameClock::Clock::duration tickAfterEpoch;
    uint64_t frame;
  } cases[] = {
      {0ns, 20ms, 1},
      {-5s, 20ms, 1},  // before the epoch: the first tick
      {20ms - 1ns, 20ms, 1},
      {20ms, 40ms, 2},  // exactly on a tick: the one after
      {50ms, 60ms, 3},
      {1s, 1020ms, 51},
  };
  FrameClock clock(kEpoch, 20ms);
  for (const auto& c : cases) {
    FrameClock::Tick tick = clock.next(kEpoch + c.sinceEpoch);
    EXPECT_EQ(tick.at, kEpoch + c.tickAfterEpoch) << c.sinceEpoch.count();
    EXPECT_EQ(tick.frame, c.frame) << c.sinceEpoch.count();
  }
}

TEST(FrameClock, ANewPeriodStartsFromNowAndNumbersOn) {
  FrameClock clock(kEpoch, 20ms);
  auto change = kEpoch + 50ms;  // frames 1 and 2 have passed
  clock.setPeriod(change, 100ms);
  EXPECT_EQ(clock.period(), 100ms);
  FrameClock::Tick tick = clock.next(change);
  EXPECT_EQ(tick.at, change + 100ms);
  EXPECT_EQ(tick.frame, 3u);
  tick = clock.next(change + 250ms);
  EXPECT_EQ(tick.at, change + 300ms);
  EXPECT_EQ(tick.frame, 5u);

  // A change before any tick passed keeps the numbering at its start.
  FrameClock fresh(kEpoch, 20ms);
  fresh.setPeriod(kEpoch, 5ms);
  EXPECT_EQ(fresh.next(kEpoch).frame, 1u);
  EXPECT_EQ(fresh.next(kEpoch).at, kEpoch + 5ms);
}

}  // namespace
