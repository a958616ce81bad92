// The transition stage in the worker's frames, the engines' tuning fields and
// their read-out and overwrite buffers, on the simulated display.
#include <errno.h>

#include <mutex>

#include "pq_fixture.h"

namespace pqtest {
namespace {

constexpr int32_t kBlueLightEngine = 0x10;
constexpr int32_t kBlueLightOutput = 0x12;
constexpr int32_t kTransitionEngine = 0x30;
constexpr int32_t kTransitionInput = 0x31;
constexpr int32_t kModeField = 0xFFFF;
constexpr int32_t kApplyField = 0xFFFE;
constexpr int32_t kFirstCoefficient = 0x22C;  // CCORR_COEF[0][0] of a register set

// What each frame wrote: the blue diagonal coefficient, and the event switch.
struct Recorder {
  std::mutex lock;
  std::vector<uint32_t> blue;
  std::vector<int32_t> events;
  void attach(kv::sim::DisplayManager& display) {
    display.setListener([this](unsigned long request, const void* record, size_t) {
      std::lock_guard<std::mutex> guard(lock);
      if (request == DISP_IOCTL_SET_CCORR_COEF)
        blue.push_back(static_cast<const DISP_CCORR_COEF_T*>(record)->coef[2][2]);
      if (request == DISP_IOCTL_CCORR_EVENTCTL) events.push_back(*static_cast<const int32_t*>(record));
    });
  }
  std::vector<uint32_t> takeBlue() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<uint32_t> out;
    out.swap(blue);
    return out;
  }
  std::vector<int32_t> takeEvents() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<int32_t> out;
    out.swap(events);
    return out;
  }
};

class Transition : public PQService {
 protected:
  // The service with the transition engine on at `steps` steps, having seen
  // the registers in force (its first calculation takes them at once).
  void startWithTransitions(int32_t steps) {
    startService();
    ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 0, 1));
    ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 1, steps));
    ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 2, steps));
    ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, kApplyField, 0));
    ASSERT_TRUE(waitForEventsOff());
  }
  // Until the worker has switched events off and is back waiting for a frame:
  // the writes of its last frame are then done. (The methods switch events on
  // before they return, so the frame they asked for cannot be missed.)
  bool waitForEventsOff() {
    auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const kv::sim::DisplayManager::State s = display_->state();
      if (!s.eventsEnabled && s.frameWaiters > 0) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(2ms);
    }
  }
  int32_t field(int32_t module, int32_t f, Result* result = nullptr) {
    int32_t value = -1;
    pq_->getTuningField(module, f, [&](Result r, int32_t v) {
      if (result) *result = r;
      value = v;
    });
    return value;
  }
  Recorder recorder_;
};

// Blue light on with four steps: the blue coefficient moves 1024 -> 512 in
// four frames while events stay on, then events go off. A forced step of 2
// runs the way back in two frames and leaves the engine's own counts alone.
TEST_F(Transition, StepsToItsTargetOneFrameAtATime) {
  startWithTransitions(4);
  recorder_.attach(*display_);
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(255, 0));
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  ASSERT_TRUE(waitForEventsOff());
  EXPECT_EQ(recorder_.takeBlue(), (std::vector<uint32_t>{896, 768, 640, 512}));
  std::vector<int32_t> events = recorder_.takeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), 0), 1) << "events stay on until the target";

  ASSERT_EQ(Result::OK, pq_->enableBlueLight(false, 2));
  ASSERT_TRUE(waitForEventsOff());
  EXPECT_EQ(recorder_.takeBlue(), (std::vector<uint32_t>{768, 1024}));
  EXPECT_EQ(field(kTransitionEngine, 1), 4);
  EXPECT_EQ(field(kTransitionEngine, 2), 4);
}

// A forced step of 3 with engine steps 8 (bright to dark) and 12 (dark to
// bright) runs the frames with 3 and leaves 8 and 12 afterwards.
TEST_F(Transition, AForcedStepRunsTheFramesAndLeavesTheEngineCounts) {
  startWithTransitions(8);
  ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 2, 12));
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(255, 0));
  ASSERT_TRUE(waitForEventsOff());
  recorder_.attach(*display_);
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 3));
  ASSERT_TRUE(waitForEventsOff());
  EXPECT_EQ(recorder_.takeBlue(), (std::vector<uint32_t>{854, 683, 512}));
  EXPECT_EQ(field(kTransitionEngine, 1), 8);
  EXPECT_EQ(field(kTransitionEngine, 2), 12);
}

// Transitions switched off and on again: the next transition starts from the
// registers the display shows, not from what the engine showed before.
TEST_F(Transition, ASwitchedOnTransitionStartsFromTheRegistersInForce) {
  startWithTransitions(4);
  recorder_.attach(*display_);
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(255, 0));
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  ASSERT_TRUE(waitForEventsOff());
  ASSERT_EQ(recorder_.takeBlue(), (std::vector<uint32_t>{896, 768, 640, 512}));
  ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 0, 0));
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(false, 0));
  ASSERT_TRUE(waitForEventsOff());
  ASSERT_EQ(recorder_.takeBlue(), (std::vector<uint32_t>{1024}));
  ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 0, 1));
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  ASSERT_TRUE(waitForEventsOff());
  EXPECT_EQ(recorder_.takeBlue(), (std::vector<uint32_t>{896, 768, 640, 512}));
}

// A refused write with transitions on (where the frame after it finds no
// difference of its own) is written again at the next frame; a device that
// keeps refusing gets a few frames, then the write is left until the
// registers change.
TEST_F(Transition, ARefusedWriteIsRetriedAFewFrames) {
  startWithTransitions(1);
  struct Case {
    unsigned long request;
    const char* failure;  // the line each refused write logs
  } cases[] = {
      {DISP_IOCTL_SET_COLOR_REG, "[PQ_SERVICE] setPQParamWithFilter: DISP_IOCTL_SET_COLOR_REG: ret = -1"},
      {DISP_IOCTL_SET_CCORR_COEF, "ccorr ioctl fail"},
  };
  int mode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    log_.clear();
    uint64_t writes = display_->count(c.request);
    display_->failNext(c.request, EIO);
    mode ^= 1;  // standard and vivid differ in both registers and coefficients
    ASSERT_EQ(Result::OK, pq_->setPQMode(mode, 0));
    ASSERT_TRUE(display_->waitForCount(c.request, writes + 1, 20s)) << "not written again";
    ASSERT_TRUE(waitForEventsOff());
    EXPECT_EQ(1u, log_.count(c.failure));

    log_.clear();
    display_->failNext(c.request, EIO, 1000);
    mode ^= 1;
    ASSERT_EQ(Result::OK, pq_->setPQMode(mode, 0));
    ASSERT_TRUE(waitForLog("still refused after 3 retries, not retried"));
    EXPECT_EQ(4u, log_.count(c.failure)) << "the write and three retries";
    display_->failNext(c.request, 0);
    // The next change is written; no retry ran in between.
    writes = display_->count(c.request);
    mode ^= 1;
    ASSERT_EQ(Result::OK, pq_->setPQMode(mode, 0));
    ASSERT_TRUE(display_->waitForCount(c.request, writes + 1, 20s));
    EXPECT_EQ(4u, log_.count(c.failure));
    EXPECT_EQ(1u, log_.count("not retried"));
    ASSERT_TRUE(waitForEventsOff());
  }
}

// The transition buffers at frame level: the input replaces what the engine
// takes (the display then steps to it), the output what the engine gave (the
// display shows it at once).
TEST_F(Transition, InputAndOutputBuffersOfAFrame) {
  startWithTransitions(4);
  constexpr int32_t kBlueCoefficient = kFirstCoefficient + 8 * 4;  // CCORR_COEF[2][2]
  struct Case {
    int32_t module;
    int32_t blue;
    std::vector<uint32_t> written;
  } cases[] = {
      {kTransitionInput, 700, {943, 862, 781, 700}},
      {0x32, 600, {600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kModeField, 1));  // read out the next frame
    auto until = std::chrono::steady_clock::now() + 10s;
    while (field(c.module, kBlueCoefficient) != 1024 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(2ms);
    ASSERT_EQ(field(c.module, kBlueCoefficient), 1024);
    ASSERT_TRUE(waitForEventsOff());
    recorder_.attach(*display_);
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kModeField, 2));
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kBlueCoefficient, c.blue));
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kApplyField, 0));
    ASSERT_TRUE(waitForEventsOff());
    EXPECT_EQ(recorder_.takeBlue(), c.written);
    // Back to the engine's own frames.
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kModeField, 0));
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kApplyField, 0));
    ASSERT_TRUE(waitForEventsOff());
    display_->setListener(nullptr);
    recorder_.takeBlue();
  }
}

// The blue-light buffers at frame level: the input buffer holds the registers
// before the reduction and replaces them, the output buffer holds and
// replaces the reduced ones.
TEST_F(Transition, BlueLightInputAndOutputBuffersOfAFrame) {
  startService();
  constexpr int32_t kBlueCoefficient = kFirstCoefficient + 8 * 4;  // CCORR_COEF[2][2]
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(255, 0));
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  struct Case {
    int32_t module;
    int32_t readOut;  // the blue coefficient the buffer reads out
    int32_t overwrite;
    uint32_t shown;   // what the display then holds
  } cases[] = {
      {0x11, 1024, 800, 400},
      {kBlueLightOutput, 512, 800, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kModeField, 1));
    auto until = std::chrono::steady_clock::now() + 10s;
    while (field(c.module, kBlueCoefficient) != c.readOut && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(2ms);
    EXPECT_EQ(field(c.module, kBlueCoefficient), c.readOut);
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kModeField, 2));
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kBlueCoefficient, c.overwrite));
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kApplyField, 0));
    until = std::chrono::steady_clock::now() + 10s;
    while (display_->state().ccorr.coef[2][2] != c.shown && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(2ms);
    EXPECT_EQ(c.shown, display_->state().ccorr.coef[2][2]);
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kModeField, 0));
    ASSERT_EQ(Result::OK, pq_->setTuningField(c.module, kApplyField, 0));
    until = std::chrono::steady_clock::now() + 10s;
    while (display_->state().ccorr.coef[2][2] != 512 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(2ms);
    ASSERT_EQ(512u, display_->state().ccorr.coef[2][2]);
  }
}

// Nothing changed: the frame writes neither registers nor coefficients and
// turns the events off.
TEST_F(Transition, AFrameWithNothingChangedWritesNothing) {
  startWithTransitions(4);
  uint64_t colour = display_->count(DISP_IOCTL_SET_COLOR_REG);
  uint64_t ccorr = display_->count(DISP_IOCTL_SET_CCORR_COEF);
  uint64_t eventSwitches = display_->count(DISP_IOCTL_CCORR_EVENTCTL);
  ASSERT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, kApplyField, 0));
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, eventSwitches + 2, 10s));
  ASSERT_TRUE(waitForEventsOff());
  EXPECT_EQ(colour, display_->count(DISP_IOCTL_SET_COLOR_REG));
  EXPECT_EQ(ccorr, display_->count(DISP_IOCTL_SET_CCORR_COEF));
}

// The smallest forced step wins; below 2 it is 1. Without the transition
// engine no frame consumes it.
TEST_F(PQService, ForcedTransitionStepKeepsTheSmallest) {
  startService();
  for (int32_t step : {5, 8, -3}) ASSERT_EQ(Result::OK, pq_->setPQMode(0, step));
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] Set transition step to 5\n"));
  EXPECT_EQ(0u, log_.count("[PQ_SERVICE] Set transition step to 8\n"));
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] Set transition step to 1\n"));
}

TEST_F(Transition, EngineTuningFields) {
  startService();
  Result r;
  EXPECT_EQ(Result::OK, pq_->setTuningField(kBlueLightEngine, 0, 100));  // full reduction
  EXPECT_EQ(field(kBlueLightEngine, 0, &r), 100);
  EXPECT_EQ(r, Result::OK);
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(kBlueLightEngine, 99, 1));
  EXPECT_EQ(field(kBlueLightEngine, 99, &r), 0);
  EXPECT_EQ(r, Result::UNAVAILABLE);
  EXPECT_EQ(Result::OK, pq_->setTuningField(kBlueLightEngine, kModeField, 7));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(kTransitionEngine, 1, 0));  // no zero-step transition
  EXPECT_EQ(Result::OK, pq_->setTuningField(kTransitionEngine, 1, 6));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] Transition : set field 0x1 = 0x6\n"));
  EXPECT_EQ(field(kTransitionEngine, 1), 6);
  // The full reduction reaches the display: no blue at all.
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(255, 0));
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  auto until = std::chrono::steady_clock::now() + 10s;
  while (display_->state().ccorr.coef[2][2] != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(0u, display_->state().ccorr.coef[2][2]);
}

TEST_F(Transition, BuffersOfTheEngines) {
  startService();
  Result r;
  // No buffer before a mode change: writes and reads are refused, with the message.
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(0x11, 0, 1));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] Blue-light: Not overwritten mode: 0\n"));
  EXPECT_EQ(field(0x32, 0, &r), 0);
  EXPECT_EQ(r, Result::UNAVAILABLE);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] Transition output: Not reading mode: 0\n"));
  // Modes above 2 are refused; a new buffer reads as zeros.
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(kTransitionInput, kModeField, 3));
  EXPECT_EQ(Result::OK, pq_->setTuningField(kTransitionInput, kModeField, 2));
  EXPECT_EQ(field(kTransitionInput, kModeField), 2);
  EXPECT_EQ(field(kTransitionInput, 596, &r), 0);
  EXPECT_EQ(r, Result::OK);
  // Word offsets inside the 600 bytes only; negative ones never pass.
  for (int32_t f : {600, 2, -4, 0x7FFFFFFC}) {
    EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(kTransitionInput, f, 1)) << f;
  }
  EXPECT_EQ(Result::OK, pq_->setTuningField(kTransitionInput, 596, 77));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SEVICE] Transition: input overwrite [0x254] = 77\n"));
  EXPECT_EQ(field(kTransitionInput, 596), 77);

  // Read-out of the blue-light output: the next frame fills it.
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  ASSERT_EQ(Result::OK, pq_->setTuningField(kBlueLightOutput, kModeField, 1));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] Blue-light output change tuning mode to 1\n"));
  auto until = std::chrono::steady_clock::now() + 10s;
  while (field(kBlueLightOutput, kFirstCoefficient) != 1024 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(field(kBlueLightOutput, kFirstCoefficient), 1024);
  // Overwrite: the frame's output becomes the buffer, one word changed.
  ASSERT_EQ(Result::OK, pq_->setTuningField(kBlueLightOutput, kModeField, 2));
  ASSERT_EQ(Result::OK, pq_->setTuningField(kBlueLightOutput, kFirstCoefficient, 700));
  ASSERT_EQ(Result::OK, pq_->setTuningField(kBlueLightOutput, kApplyField, 0));
  until = std::chrono::steady_clock::now() + 10s;
  while (display_->state().ccorr.coef[0][0] != 700 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(700u, display_->state().ccorr.coef[0][0]);
  EXPECT_EQ(1024u, display_->state().ccorr.coef[1][1]);
}

}  // namespace
}  // namespace pqtest
