// sensortest: lists the sensors the module announces and streams their events,
// the way an engineer checks sensors on a handset from the shell.
//
//   sensortest [--root DIR] list
//   sensortest [--root DIR] stream [-s HANDLE[@HZ[/LATENCY_MS]]]... [-d SECONDS] [-f] [-q]
//   sensortest [--root DIR] direct [-s HANDLE] [-r LEVEL] [-d SECONDS] [-m EVENTS]
//
// Without --root a simulated handset is started from the staged image, its
// sensor devices served in this process (a device lying still on a table).
// With --root the tool joins a handset that another process serves
// (kv-sim create, kv-sensorsim --root).
#include <hardware/hardware.h>
#include <hardware/sensors.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "sensortest_direct.h"
#include "sensortest_stream.h"
#include "sim/handset.h"
#include "sim/sensor_simulator.h"

namespace {

// Always returns 2, the exit code for a bad command line.
int usage() {
  fprintf(stderr,
          "usage: sensortest [--root DIR] list\n"
          "       sensortest [--root DIR] stream [-s HANDLE[@HZ[/LATENCY_MS]]]... [-d SECONDS] [-f] [-q]\n"
          "       sensortest [--root DIR] direct [-s HANDLE] [-r LEVEL] [-d SECONDS] [-m EVENTS]\n"
          "  -s  sensor to activate (default: 1@50, the accelerometer at 50 Hz)\n"
          "  -d  how long to stream (default 3 s)\n"
          "  -f  flush every sensor at the end and wait for the answers\n"
          "  -q  print the summary only\n"
          "direct: the sensor's events written into an ashmem direct channel, followed by a\n"
          "reader in another process, as an Android client follows one\n"
          "  -s  sensor handle (default 1)\n"
          "  -r  rate level: 1 normal, 2 fast, 3 very fast (default 1)\n"
          "  -m  events the region holds (default 256)\n");
  return 2;
}

// Parses HANDLE[@HZ[/LATENCY_MS]], leaving hz and latencyMs untouched when their parts are absent.
// "3@100/20" gives handle 3, 100 Hz, 20 ms; "3/20" is also accepted, skipping the rate; "0",
// "3@0", "3@" and "3x" are rejected because the handle and rate must be positive and nothing may
// follow.
bool parseRequest(const char* text, StreamRequest* r) {
  char* end = nullptr;
  r->handle = static_cast<int>(strtol(text, &end, 10));
  if (end == text || r->handle <= 0) return false;
  if (*end == '@') {
    const char* p = end + 1;
    r->hz = strtod(p, &end);
    if (end == p || r->hz <= 0) return false;
  }
  if (*end == '/') {
    const char* p = end + 1;
    r->latencyMs = strtod(p, &end);
    if (end == p || r->latencyMs < 0) return false;
  }
  return *end == '\0';
}

const char* reportingMode(uint64_t flags) {
  // Values 0 to 2 are named; any higher mode field is printed as "special".
  switch ((flags & SENSOR_FLAG_MASK_REPORTING_MODE) >> SENSOR_FLAG_SHIFT_REPORTING_MODE) {
    case 0: return "continuous";
    case 1: return "on-change";
    case 2: return "one-shot";
    default: return "special";
  }
}

void printList(const sensor_t* list, int count) {
  printf("%-6s %-16s %-10s %-6s %-30s %10s %10s %-11s %s\n", "handle", "name", "vendor", "type",
         "string type", "minDelay", "maxDelay", "mode", "wake-up");
  for (int i = 0; i < count; ++i) {
    const sensor_t& s = list[i];
    // A null stringType prints as empty, and maxDelay is widened to int64_t to match PRId64.
    printf("%-6d %-16s %-10s %-6d %-30s %8dus %8" PRId64 "us %-11s %s\n", s.handle, s.name, s.vendor,
           s.type, s.stringType ? s.stringType : "", s.minDelay, static_cast<int64_t>(s.maxDelay),
           reportingMode(s.flags), (s.flags & SENSOR_FLAG_WAKE_UP) ? "yes" : "no");
  }
  printf("%d sensors\n", count);
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  int arg = 1;
  // --root is recognised only as the first argument, and only when a value follows it.
  if (arg + 1 < argc && !strcmp(argv[arg], "--root")) {
    root = argv[arg + 1];
    arg += 2;
  }
  if (arg >= argc) return usage();
  std::string command = argv[arg++];
  if (command != "list" && command != "stream" && command != "direct") return usage();

  StreamOptions stream;
  double seconds = 3;
  DirectOptions direct;
  for (; arg < argc; ++arg) {
    // In direct mode -s, -r and -m take plain integers from 0 to 1000000; elsewhere -s is a stream
    // request and -r or -m reach usage.
    if (command == "direct" && arg + 1 < argc &&
        (!strcmp(argv[arg], "-s") || !strcmp(argv[arg], "-r") || !strcmp(argv[arg], "-m"))) {
      char* end = nullptr;
      const long value = strtol(argv[arg + 1], &end, 10);
      if (end == argv[arg + 1] || *end != '\0' || value < 0 || value > 1000000) {
        fprintf(stderr, "sensortest: bad value '%s' for %s\n", argv[arg + 1], argv[arg]);
        return 2;
      }
      if (!strcmp(argv[arg], "-s")) direct.handle = static_cast<int>(value);
      else if (!strcmp(argv[arg], "-r")) direct.rateLevel = static_cast<int>(value);
      else direct.slots = static_cast<size_t>(value);
      ++arg;
    } else if (!strcmp(argv[arg], "-s") && arg + 1 < argc) {
      StreamRequest r;
      if (!parseRequest(argv[++arg], &r)) {
        fprintf(stderr, "sensortest: bad sensor request '%s' (HANDLE[@HZ[/LATENCY_MS]])\n", argv[arg]);
        return 2;
      }
      stream.requests.push_back(r);
    } else if (!strcmp(argv[arg], "-d") && arg + 1 < argc) {
      // atof yields 0 for text that is not a number, which the range (0, 86400] rejects.
      seconds = atof(argv[++arg]);
      if (!(seconds > 0 && seconds <= 86400)) return usage();
    } else if (!strcmp(argv[arg], "-f")) {
      stream.flushAtEnd = true;
    } else if (!strcmp(argv[arg], "-q")) {
      stream.quiet = true;
    } else {
      return usage();
    }
  }
  // With no -s, handle 1 is streamed with StreamRequest's default rate and latency.
  if (stream.requests.empty()) stream.requests.push_back(StreamRequest{1});

  // The handset: joined, or started here with its sensor devices.
  std::string error;
  std::unique_ptr<kv::sim::Handset> handset;
  std::unique_ptr<kv::sim::SensorSimulator> sim;
  // With --root the handset is joined and no simulator runs here; otherwise one is started with
  // every sensor device, and any failure drops the handset so the error is reported below.
  if (!root.empty()) {
    handset = kv::sim::Handset::join(root, true, &error);
  } else {
    handset = kv::sim::Handset::create({}, &error);
    if (handset) {
      sim = kv::sim::SensorSimulator::create(*handset, &error);
      if (!sim || !sim->addAllDevices(&error)) handset.reset();
    }
  }
  if (!handset) {
    fprintf(stderr, "sensortest: %s\n", error.c_str());
    return 1;
  }

  const hw_module_t* hw = nullptr;
  // hw_get_module returns a negative errno, hence strerror(-err).
  int err = hw_get_module(SENSORS_HARDWARE_MODULE_ID, &hw);
  if (err != 0) {
    fprintf(stderr, "sensortest: hw_get_module(\"sensors\") failed: %s\n", strerror(-err));
    return 1;
  }
  // sensors_module_t begins with its hw_module_t, so the module pointer can be viewed as either.
  auto* module = reinterpret_cast<sensors_module_t*>(const_cast<hw_module_t*>(hw));
  hw_device_t* device = nullptr;
  if ((err = hw->methods->open(hw, SENSORS_HARDWARE_POLL, &device)) != 0) {
    fprintf(stderr, "sensortest: cannot open the poll device: %d\n", err);
    return 1;
  }
  auto* dev = reinterpret_cast<sensors_poll_device_1*>(device);
  const sensor_t* list = nullptr;
  int count = module->get_sensors_list(module, &list);
  printf("module \"%s\" by %s from %s\n", hw->name, hw->author, handset->root().c_str());

  // list ends here without streaming, closing the device it opened.
  if (command == "list") {
    printList(list, count);
    dev->common.close(&dev->common);
    return 0;
  }
  int status = 0;
  bool stuck = false;
  if (command == "direct") {
    direct.seconds = seconds;
    direct.root = root;
    status = runDirect(dev, direct);
    // runDirect returns -1 when the module's poll did not return at the end.
    stuck = status < 0;
  } else {
    stream.seconds = seconds;
    stream.root = root;
    const StreamEnd end = runStream(dev, list, count, stream);
    stuck = end == StreamEnd::kStuck;
    // Every end other than kDone, kStuck included, gives exit 1.
    status = end == StreamEnd::kDone ? 0 : 1;
  }
  if (stuck) {
    // A thread is still inside the module's poll: the device cannot be closed.
    fflush(stdout);
    fflush(stderr);
    // _exit skips destructors and atexit handlers, so nothing closes the device under the thread
    // still polling; stdio buffers are flushed first because _exit does not flush them.
    _exit(1);
  }
  dev->common.close(&dev->common);
  return status;
}
