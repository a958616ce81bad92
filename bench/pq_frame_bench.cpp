// Cost of the picture-quality service's colour work: composeColorRegisters per
// call beside a plain copy of a register set (the floor), and one worker frame
// on the simulated display - from the frame event's return to the last
// register write - with the ioctls that frame issues when nothing changed; a
// frame of the full pipeline (client matrix, gains, blue light, a transition
// step); and the steady state with the transition engine on.
//
//   pq_frame_bench [compose calls] [frames]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PictureQuality.h"
#include "sim/display_manager.h"
#include "sim/handset.h"

using vendor::korvalen::hardware::pq::V2_2::implementation::PictureQuality;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// What the worker's frames issue, seen from the display's listener.
struct FrameProbe {
  std::mutex lock;
  std::thread::id worker;
  Clock::time_point eventAt;
  bool inFrame = false;
  int ioctls = 0;          // issued by the worker since the frame event
  double lastWriteUs = 0;  // event to the frame's last write

  // Frames that ended (the next event came), when collecting.
  bool collect = false;
  std::vector<double> doneUs;
  std::vector<int> doneIoctls;

  void seen(unsigned long request) {
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> l(lock);
    if (request == DISP_IOCTL_CCORR_GET_IRQ) {
      if (collect && inFrame && ioctls > 0) {
        doneUs.push_back(lastWriteUs);
        doneIoctls.push_back(ioctls);
      }
      worker = std::this_thread::get_id();
      eventAt = now;
      inFrame = true;
      ioctls = 0;
      return;
    }
    if (!inFrame || std::this_thread::get_id() != worker) return;
    ioctls++;
    lastWriteUs = std::chrono::duration<double, std::micro>(now - eventAt).count();
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const long composeCalls = argc > 1 ? atol(argv[1]) : 2000000;
  const int frames = argc > 2 ? atoi(argv[2]) : 300;
  std::string error;
  auto handset = kv::sim::Handset::create({}, &error);
  if (!handset) {
    fprintf(stderr, "pq_frame_bench: %s\n", error.c_str());
    return 1;
  }
  kv::sim::DisplayOptions options;
  options.framePeriod = 1000us;
  auto display = kv::sim::DisplayManager::create(options, &error);
  if (!display) {
    fprintf(stderr, "pq_frame_bench: %s\n", error.c_str());
    return 1;
  }
  FrameProbe probe;
  display->setListener([&probe](unsigned long request, const void*, size_t) { probe.seen(request); });

  android::sp<PictureQuality> pq = new PictureQuality();
  if (!display->waitForCount(DISP_IOCTL_SET_COLOR_REG, 1, 10s)) {
    fprintf(stderr, "pq_frame_bench: the worker wrote no registers\n");
    return 1;
  }

  // composeColorRegisters against a plain copy of a register set.
  DISP_PQ_PARAM param = {2, 4, 1, {9, 9, 12, 12}, {3, 6, 10, 10}, 4, 4, 0};
  unsigned ccorr[9] = {1024, 0, 0, 0, 1024, 0, 0, 0, 1024};
  ColorRegisters out, source;
  pq->composeColorRegisters(&source, &param, ccorr, 1);
  double composeNs = 1e30, copyNs = 1e30;
  for (int round = 0; round < 5; round++) {
    Clock::time_point t0 = Clock::now();
    for (long i = 0; i < composeCalls; i++) {
      param.partialY = static_cast<uint32_t>(i & 7);
      pq->composeColorRegisters(&out, &param, ccorr, 1);
      asm volatile("" : : "r"(&out) : "memory");
    }
    Clock::time_point t1 = Clock::now();
    for (long i = 0; i < composeCalls; i++) {
      source.PARTIAL_Y[0] = static_cast<uint32_t>(i);
      memcpy(&out, &source, sizeof out);
      asm volatile("" : : "r"(&out) : "memory");
    }
    Clock::time_point t2 = Clock::now();
    composeNs = std::min(composeNs, std::chrono::duration<double, std::nano>(t1 - t0).count() / composeCalls);
    copyNs = std::min(copyNs, std::chrono::duration<double, std::nano>(t2 - t1).count() / composeCalls);
  }
  printf("composeColorRegisters: %.1f ns per call; copying a register set: %.1f ns (ratio %.1f)\n", composeNs,
         copyNs, composeNs / copyNs);

  // Frames: each refresh (the picture mode set to what it already is) asks for
  // one frame; the worker recomputes and writes at the next frame event.
  std::vector<double> latency;
  std::vector<int> ioctls;
  for (int i = 0; i < frames; i++) {
    uint64_t writes = display->count(DISP_IOCTL_SET_CCORR_COEF);
    pq->setPQMode(1, 0);
    if (!display->waitForCount(DISP_IOCTL_SET_CCORR_COEF, writes + 1, 10s)) {
      fprintf(stderr, "pq_frame_bench: frame %d was not written\n", i);
      return 1;
    }
    // The frame ends with events off; wait until the worker blocks again.
    while (display->state().eventsEnabled) std::this_thread::sleep_for(50us);
    std::this_thread::sleep_for(200us);
    std::lock_guard<std::mutex> l(probe.lock);
    latency.push_back(probe.lastWriteUs);
    ioctls.push_back(probe.ioctls);
    probe.inFrame = false;
  }
  std::vector<double> counts(ioctls.begin(), ioctls.end());
  printf("one frame, event to last write: p50 %.1f us, p99 %.1f us over %d frames\n", median(latency),
         percentile(latency, 0.99), frames);
  printf("ioctls per frame with nothing changed: %.0f (min %d, max %d): colour registers, coefficients, "
         "events off\n",
         median(counts), *std::min_element(ioctls.begin(), ioctls.end()),
         *std::max_element(ioctls.begin(), ioctls.end()));

  // The full pipeline: a client matrix, RGB gains, blue light and the
  // transition engine at 60 steps. Blue light on and off, each a transition
  // of 60 frames with events on throughout.
  android::hardware::hidl_array<int32_t, 3, 3> matrix;
  const int32_t m[3][3] = {{1000, 24, 0}, {0, 1024, 0}, {0, 12, 1012}};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) matrix[r][c] = m[r][c];
  pq->setColorMatrix3x3(matrix, 0);
  pq->setRGBGain(1024, 1000, 980, 0);
  pq->setBlueLightStrength(200, 0);
  pq->setTuningField(0x30, 0, 1);
  pq->setTuningField(0x30, 1, 60);
  pq->setTuningField(0x30, 2, 60);
  pq->setTuningField(0x30, 0xFFFE, 0);
  std::this_thread::sleep_for(50ms);
  while (display->state().eventsEnabled) std::this_thread::sleep_for(50us);
  {
    std::lock_guard<std::mutex> l(probe.lock);
    probe.collect = true;
    probe.inFrame = false;
  }
  const int transitions = std::max(2, frames / 60);
  for (int i = 0; i < transitions; i++) {
    pq->enableBlueLight(i % 2 == 0, 0);
    std::this_thread::sleep_for(5ms);
    while (display->state().eventsEnabled) std::this_thread::sleep_for(50us);
    std::this_thread::sleep_for(2ms);
  }
  std::vector<double> stepUs;
  std::vector<int> stepIoctls;
  {
    std::lock_guard<std::mutex> l(probe.lock);
    probe.collect = false;
    stepUs.swap(probe.doneUs);
    stepIoctls.swap(probe.doneIoctls);
    probe.inFrame = false;
  }
  if (stepUs.empty()) {
    fprintf(stderr, "pq_frame_bench: no transition frames seen\n");
    return 1;
  }
  std::vector<double> stepCounts(stepIoctls.begin(), stepIoctls.end());
  printf("full pipeline (matrix, gains, blue light, transition step): p50 %.1f us, p99 %.1f us over %zu "
         "frames; ioctls per frame: %.0f (coefficients, events on)\n",
         median(stepUs), percentile(stepUs, 0.99), stepUs.size(), median(stepCounts));

  // Steady state with the transition engine on: a refresh when nothing
  // changed gives one frame that writes nothing but the events-off.
  std::vector<int> idleIoctls;
  for (int i = 0; i < frames; i++) {
    uint64_t switches = display->count(DISP_IOCTL_CCORR_EVENTCTL);
    pq->setTuningField(0x30, 0xFFFE, 0);
    if (!display->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, switches + 2, 10s)) {
      fprintf(stderr, "pq_frame_bench: idle frame %d did not end\n", i);
      return 1;
    }
    std::this_thread::sleep_for(200us);
    std::lock_guard<std::mutex> l(probe.lock);
    idleIoctls.push_back(probe.ioctls);
    probe.inFrame = false;
  }
  std::vector<double> idleCounts(idleIoctls.begin(), idleIoctls.end());
  printf("transition on, nothing changed: ioctls per frame %.0f (max %d): events off only\n", median(idleCounts),
         *std::max_element(idleIoctls.begin(), idleIoctls.end()));

  display->setListener(nullptr);
  display.reset();
  fflush(stdout);
  _exit(0);  // the worker thread never ends
}
