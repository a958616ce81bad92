// sensorprobe walk: a simulated handset carried on a walk. The step device's
// driver runs in this process against the simulated kernel: step detector,
// step counter and significant motion, which fires once and switches itself
// off.
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "SensorList.h"
#include "SensorManager.h"
#include "StepCounterSensor.h"
#include "sensorprobe.h"
#include "sim/handset.h"
#include "sim/sensor_record.h"
#include "sim/sensor_scenes.h"
#include "sim/sensor_simulator.h"

namespace {

// Help goes to stdout with exit 0 when asked for; a bad command line sends it to stderr with exit
// 2.
int usage(FILE* out) {
  fprintf(out,
          "usage: sensorprobe walk [--rate STEPS_PER_SECOND] [-d SECONDS]\n"
          "\n"
          "Walks a simulated handset at --rate steps per second (default 2) for -d seconds\n"
          "(default 5) with the step detector, the step counter and significant motion on,\n"
          "and prints each event the module's step driver delivers. Significant motion fires\n"
          "once and then switches itself off.\n\n%s",
          kWhyNotSensortest);
  return out == stderr ? 2 : 0;
}

// These ids are what batch and enable receive; the events read back are matched by their
// SENSOR_TYPE_* values instead.
constexpr int kSignificantMotion = 16, kStepDetector = 17, kStepCounter = 18;

}  // namespace

// Arguments come in flag-value pairs: the value is checked before the flag name, so an unknown
// flag with a valid number still ends in usage. Values must be finite and in (0, 600]; "-d 0" or
// "--rate 1000" exit with 2.
int runWalk(int argc, char** argv) {
  double rate = 2, seconds = 5;
  for (int arg = 0; arg < argc; ++arg) {
    if (!strcmp(argv[arg], "-h") || !strcmp(argv[arg], "--help")) return usage(stdout);
    // A flag at the end with no value is a usage error.
    if (arg + 1 >= argc) return usage(stderr);
    char* end = nullptr;
    double value = strtod(argv[arg + 1], &end);
    if (end == argv[arg + 1] || *end || !std::isfinite(value) || value <= 0 || value > 600) {
      fprintf(stderr, "sensorprobe walk: bad value '%s' for %s\n", argv[arg + 1], argv[arg]);
      return 2;
    }
    if (!strcmp(argv[arg], "--rate")) rate = value;
    else if (!strcmp(argv[arg], "-d")) seconds = value;
    else return usage(stderr);
    // Skips the value just consumed.
    ++arg;
  }

  std::string error;
  auto handset = kv::sim::Handset::create({}, &error);
  auto sim = handset ? kv::sim::SensorSimulator::create(*handset, &error) : nullptr;
  // Only the step device is served; error holds the text of whichever step failed first.
  if (!sim || !sim->addDevice("step_c", &error)) {
    fprintf(stderr, "sensorprobe walk: cannot start the simulated handset: %s\n", error.c_str());
    return 1;
  }
  std::string writes;
  // Each write is kept up to its first NUL byte. The listener runs on the simulator's thread, so
  // the string is printed only after sim.reset().
  sim->setWriteListener([&writes](const kv::sim::AttributeWrite& w) {
    std::string text = w.bytes.substr(0, w.bytes.find('\0'));
    writes += "    " + w.attribute + " <- \"" + text + "\"\n";
  });
  // The walk scene's steps are timed from this instant, and every printed time is relative to it.
  const int64_t start = kv::sim::bootTimeNs();
  sim->setScene("step_c", kv::sim::walkScene(rate, start));

  printf("sensorprobe walk: the module's step driver on a handset walking at %.1f steps/s for %.0f s\n\n",
         rate, seconds);
  SensorList::getInstance();
  int detected = 0, motions = 0;
  uint64_t count = 0;
  {
    StepCounterSensor steps;
    // The simulated kernel takes one write to a file at a time: wait for each.
    size_t written = 0;
    // Each call waits up to 2 s for one more write than the last; after the three batch and enable
    // pairs it has waited for the sixth. A write that never comes costs only the timeout.
    auto settle = [&] { sim->waitForWrites(++written, std::chrono::seconds(2)); };
    for (int id : {kSignificantMotion, kStepDetector, kStepCounter}) {
      steps.batch(id, 0, 0, 0);  // on change
      settle();
      steps.enable(id, 1);
      settle();
    }
    // E.g. -d 5 ends the walk 5e9 ns after start.
    const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
    sensors_event_t events[32];
    while (kv::sim::bootTimeNs() < end) {
      pollfd fd{steps.getFd(), POLLIN, 0};
      // Polls only when the driver has nothing buffered, and for at most 100 ms, so the end time
      // is rechecked at least that often.
      if (!steps.pendingEvent()) poll(&fd, 1, 100);
      int n = steps.readEvents(events, 32);
      for (int i = 0; i < n; ++i) {
        const sensors_event_t& e = events[i];
        double t = static_cast<double>(e.timestamp - start) / 1e9;
        if (e.type == SENSOR_TYPE_STEP_DETECTOR) {
          ++detected;
          printf("  %5.2fs  step detected\n", t);
        } else if (e.type == SENSOR_TYPE_STEP_COUNTER) {
          // The counter carries a running total, so the latest value is kept rather than summed.
          count = e.u64.step_counter;
          printf("  %5.2fs  step counter   %llu\n", t, static_cast<unsigned long long>(count));
        } else if (e.type == SENSOR_TYPE_SIGNIFICANT_MOTION) {
          ++motions;
          printf("  %5.2fs  significant motion (one-shot: the driver switches it off)\n", t);
        }
      }
    }
    // Significant motion is left alone here since it switches itself off; each disable waits for
    // one write beyond the log's current size.
    for (int id : {kStepDetector, kStepCounter}) {
      steps.enable(id, 0);
      sim->waitForWrites(sim->attributeWrites().size() + 1, std::chrono::seconds(2));
    }
  }
  sim.reset();  // stops the simulator thread before the report reads its log
  printf("\n  %d steps detected, counter at %llu, significant motion fired %d time%s\n", detected,
         static_cast<unsigned long long>(count), motions, motions == 1 ? "" : "s");
  printf("  attribute writes the simulated kernel saw:\n%s", writes.c_str());
  // Torn down only after StepCounterSensor was destroyed at the end of the block above.
  SensorManager::destroyInstance();
  SensorList::destroyInstance();
  if (detected == 0) fprintf(stderr, "sensorprobe walk: no step was detected in %.1f s\n", seconds);
  // Exactly one firing is expected; the hint estimates the time needed as kSignificantSteps
  // divided by the rate.
  if (motions != 1) {
    fprintf(stderr,
            "sensorprobe walk: significant motion fired %d times, not once: it fires after %d "
            "steps, about %.1f s at %.1f steps/s; walk for longer (-d) or faster (--rate)\n",
            motions, kv::sim::kSignificantSteps, kv::sim::kSignificantSteps / rate, rate);
  }
  // Exit 0 needs both a single significant motion and at least one detected step.
  return motions == 1 && detected > 0 ? 0 : 1;
}
