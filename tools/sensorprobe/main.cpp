// sensorprobe: drives sensors that the framework cannot switch on (the
// magnetometer, the step sensors, the fused sensors) in-process on a
// simulated handset.
//
//   sensorprobe mag [driver|table] [options]   magnetometer calibration
//   sensorprobe walk [options]                  a walk: steps, count, significant motion
//   sensorprobe fusion [options]                orientation and the other fused sensors
#include <stdio.h>
#include <string.h>

#include "sensorprobe.h"

namespace {

int usage(FILE* out) {
  fprintf(out,
          "usage: sensorprobe mag [driver|table] [options]   (sensorprobe mag --help)\n"
          "       sensorprobe walk [options]                  (sensorprobe walk --help)\n"
          "       sensorprobe fusion [options]                (sensorprobe fusion --help)\n"
          "\n%s",
          kWhyNotSensortest);
  return out == stderr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(stderr);
  if (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")) return usage(stdout);
  if (!strcmp(argv[1], "mag")) return runMag(argc - 2, argv + 2);
  if (!strcmp(argv[1], "walk")) return runWalk(argc - 2, argv + 2);
  if (!strcmp(argv[1], "fusion")) return runFusion(argc - 2, argv + 2);
  fprintf(stderr, "sensorprobe: unknown command '%s'\n", argv[1]);
  return usage(stderr);
}
