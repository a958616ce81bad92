// sensorprobe fusion: the sensors the module fuses on the application
// processor, streamed in-process from a simulated handset lying level that
// either keeps still or turns about the vertical at a steady rate.
//
//   sensorprobe fusion [--gyro chip|virtual] [--turn DEG_PER_S | --heading DEG] [-d SECONDS]
//
// The module's poll context, sensor manager and drivers run in this process
// against the simulated kernel, with the magnetometer library that
// "maglibinfo" names. The fused sensors are listed to the manager and switched
// on through it, as the framework would if the module announced them; the
// events are those the poll entry point hands the framework.
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FusedSensors.h"
#include "SensorCalibration.h"
#include "SensorContext.h"
#include "SensorList.h"
#include "SensorManager.h"
#include "sensorprobe.h"
#include "sim/handset.h"
#include "sim/handset_motion.h"
#include "sim/sensor_lists.h"
#include "sim/sensor_record.h"
#include "sim/sensor_simulator.h"

namespace {

// The magnetometer library's path inside the handset image; hostPath turns it into the copy on
// this machine that dlopen loads.
constexpr const char* kLibrary = "/vendor/lib64/libcalmodule_vxmR410.so";
// Passed to createSensorConnection for the connection that every batch, activate and poll below
// goes through.
constexpr int kNativeModule = 15;
// 20,000,000 ns between samples is 20 ms, so each sensor batched below delivers 50 samples a
// second.
constexpr int64_t kPeriodNs = 20000000;  // 50 Hz
// The library's heading trails the field by its two averages (50 fields, then
// 8 headings) at the magnetometer's 20 ms.
constexpr double kHeadingLagS = (24.5 + 3.5) * 0.020;

// Help goes to stdout and returns 0; a refusal goes to stderr and returns 2, so one function
// serves both.
int usage(FILE* out) {
  fprintf(out,
          "usage: sensorprobe fusion [--gyro chip|virtual] [--turn DEG_PER_S | --heading DEG]\n"
          "                          [-d SECONDS]\n"
          "\n"
          "Streams the sensors the module fuses on the application processor (orientation,\n"
          "rotation vectors, gravity, linear acceleration, uncalibrated magnetometer) and the\n"
          "gyroscope from a simulated handset lying level, screen up, that turns about the\n"
          "vertical at --turn degrees per second (default 30; clockwise seen from above) or\n"
          "keeps still at --heading degrees, for -d seconds (default 6). Twice a second it\n"
          "prints the true heading beside the orientation the module reports, and at the end\n"
          "what each sensor delivered.\n"
          "\n"
          "  --gyro chip     the handset has a gyroscope chip (default)\n"
          "  --gyro virtual  the kernel names the gyroscope \"virtual_gyro\": the module's\n"
          "                  virtual gyroscope stands in for it\n"
          "\n"
          "The heading trails the truth by the library's averaging (about %.2f s); the\n"
          "library reports whole degrees and pulls headings near multiples of 45 toward them.\n"
          "\n%s",
          kHeadingLagS, kWhyNotSensortest);
  return out == stderr ? 2 : 0;
}

// One sensor to switch on: id is the manager's sensor id, one below the handle that listEntry
// gives it.
struct Streamed {
  int id;
  const char* name;
};
// What the probe switches on. The uncalibrated accelerometer (and, beside a
// gyroscope chip, the uncalibrated gyroscope) go to the co-processor's fusion
// device, which this handset does not have.
const Streamed kStreamed[] = {
    {2, "orientation"},          {14, "game rotation vector"}, {19, "geomagnetic rotation vector"},
    {10, "rotation vector"},     {9, "linear acceleration"},   {8, "gravity"},
    {13, "uncalibrated magnetometer"}, {3, "gyroscope"},
};

// Builds a manager list entry for sensor id. The handle is id + 1, so the poll loop subtracts one
// from an event's sensor field to get the id back; for example, orientation (id 2) arrives with
// handle 3. Delays are in microseconds, and every entry has 200000 as its longest delay.
sensor_t listEntry(int id, int type, int32_t minDelayUs) {
  sensor_t s{};
  s.name = "sensorprobe";
  s.vendor = "sensorprobe";
  s.version = 1;
  s.handle = id + 1;
  s.type = type;
  s.minDelay = minDelayUs;
  s.maxDelay = 200000;
  s.flags = SENSOR_FLAG_CONTINUOUS_MODE;
  return s;
}

// The list a handset announcing these sensors would give the manager.
std::vector<sensor_t> fusionList() {
  // The accelerometer, magnetometer and gyroscope come first with their own minimum delays (5000,
  // 20000 and 5000 µs). Then comes one entry for each fused sensor from fusedSensors, by its id
  // and type, with no minimum delay.
  std::vector<sensor_t> list = {listEntry(0, SENSOR_TYPE_ACCELEROMETER, 5000),
                                listEntry(1, SENSOR_TYPE_MAGNETIC_FIELD, 20000),
                                listEntry(3, SENSOR_TYPE_GYROSCOPE, 5000)};
  for (int i = 0; i < kFusedSensorCount; ++i)
    list.push_back(listEntry(fusedSensors()[i].id, fusedSensors()[i].type, 0));
  return list;
}

struct Seen {
  uint64_t events = 0;
  sensors_event_t last{};
};

void printValues(const sensors_event_t& e, int n) {
  for (int i = 0; i < n; ++i) printf(" %8.3f", e.data[i]);
}

// How many values to print for a sensor: three for the gyroscope (id 3), the fused table's count
// for a fused sensor, and none for any other id.
int valueCount(int id) {
  if (id == 3) return 3;
  const FusedSensor* f = findFusedSensor(id);
  return f ? fusedValueCount(f->values) : 0;
}

}  // namespace

int runFusion(int argc, char** argv) {
  bool virtualGyro = false;
  bool still = false;
  double rate = 30, heading = 0, seconds = 6;
  // Every option except -h takes the next word as its value; an option with no word after it is
  // refused through usage.
  for (int arg = 0; arg < argc; ++arg) {
    const char* option = argv[arg];
    if (!strcmp(option, "-h") || !strcmp(option, "--help")) return usage(stdout);
    if (arg + 1 >= argc) return usage(stderr);
    const char* value = argv[++arg];
    // --gyro is checked first because its value is a word, not a number.
    if (!strcmp(option, "--gyro")) {
      if (strcmp(value, "chip") != 0 && strcmp(value, "virtual") != 0) {
        fprintf(stderr, "sensorprobe fusion: --gyro takes chip or virtual, not '%s'\n", value);
        return 2;
      }
      virtualGyro = !strcmp(value, "virtual");
      continue;
    }
    char* end = nullptr;
    double number = strtod(value, &end);
    // The whole value must be a finite number: strtod stops "30x" at the x, so it is refused, as
    // are "inf" and "nan".
    bool ok = end != value && *end == '\0' && isfinite(number);
    if (!strcmp(option, "--turn")) {
      // The turn rate is limited to ±720 deg/s. --turn and --heading each set still, so whichever
      // comes later on the line decides the motion.
      ok = ok && fabs(number) <= 720;
      rate = number;
      still = false;
    } else if (!strcmp(option, "--heading")) {
      heading = number;
      still = true;
    } else if (!strcmp(option, "-d")) {
      // The run length must lie in (0, 600] seconds.
      ok = ok && number > 0 && number <= 600;
      seconds = number;
    } else {
      fprintf(stderr, "sensorprobe fusion: unknown option %s\n", option);
      return usage(stderr);
    }
    if (!ok) {
      fprintf(stderr, "sensorprobe fusion: bad value '%s' for %s\n", value, option);
      return 2;
    }
  }

  std::string error;
  auto handset = kv::sim::Handset::create({}, &error);
  auto sim = handset ? kv::sim::SensorSimulator::create(*handset, &error) : nullptr;
  // Short-circuiting leaves error holding the first failure. With a virtual gyroscope, the kernel
  // gets no gyro device.
  if (!sim || !sim->addDevice("acc", &error) || !sim->addDevice("mag", &error) ||
      (!virtualGyro && !sim->addDevice("gyro", &error))) {
    fprintf(stderr, "sensorprobe fusion: cannot start the simulated handset: %s\n", error.c_str());
    return 1;
  }
  // The module reads the kernel's gyroscope name only when its customisation
  // library loads; the build's copy stands in for the handset's.
  void* custom = nullptr;
  if (virtualGyro) {
    // RTLD_GLOBAL makes the library's symbols available to libraries loaded later. If the library
    // loaded but the naming failed, the message names the sensor list; otherwise it shows
    // dlerror's text.
    custom = dlopen(KV_SENSORLIST_CUST_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!custom || !kv::sim::nameGyroscope(*sim, kv::sim::kVirtualGyroName)) {
      fprintf(stderr, "sensorprobe fusion: cannot name the gyroscope \"virtual_gyro\" (%s)\n",
              custom ? "sensor list" : dlerror());
      return 1;
    }
  }
  // The module finds the magnetometer library by name, as the handset's
  // library search path would: this copy of the image's is that library.
  const std::string libraryPath = handset->hostPath(kLibrary);
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW);
  if (!library) {
    fprintf(stderr, "sensorprobe fusion: cannot load %s: %s\n", libraryPath.c_str(), dlerror());
    return 1;
  }

  const kv::sim::MotionParams params =
      still ? kv::sim::flatStill(heading) : kv::sim::steadyTurn(rate, seconds + 60);
  auto motion = std::make_shared<const kv::sim::HandsetMotion>(params);
  // Start is taken on the boot clock that event timestamps use; every time printed below is a
  // timestamp minus start, in seconds.
  const int64_t start = kv::sim::bootTimeNs();
  kv::sim::playMotion(*sim, motion, start);

  SensorList* sensorList = SensorList::getInstance();
  sensors_poll_context_t* context = sensors_poll_context_t::getInstance();
  SensorManager* manager = SensorManager::getInstance();
  // The connection made here becomes the manager's native one, and the manager gets the poll
  // context before the list of sensors is added.
  SensorConnection* native = manager->createSensorConnection(kNativeModule);
  manager->setNativeConnection(native);
  manager->setSensorContext(context);
  const std::vector<sensor_t> list = fusionList();
  manager->addSensorsList(list.data(), list.size());

  printf("sensorprobe fusion: the module's AP fusion on a handset lying level, screen up, %s\n",
         still ? "keeping still" : "turning about the vertical");
  if (still) printf("  motion     still at heading %.1f deg\n", heading);
  else printf("  motion     %.1f deg/s (%s seen from above) from heading 0\n", fabs(rate),
              rate >= 0 ? "clockwise" : "anticlockwise");
  // Reports what the sensor list decided; with --gyro virtual, that follows the name given to the
  // kernel's gyroscope.
  printf("  gyroscope  %s\n", sensorList->hwGyroSupported()
                                  ? "a chip (the module's gyroscope driver)"
                                  : "none: the kernel names it \"virtual_gyro\", the module's "
                                    "virtual gyroscope stands in");
  printf("  library    %s (named by maglibinfo)\n", libraryPath.c_str());
  printf("  switched on through the sensor manager at 50 Hz:");
  for (const Streamed& s : kStreamed) printf(" %d", s.id);
  printf("\n\n  %6s  %8s  %8s %8s %8s  %8s  %s\n", "time", "truth", "azimuth", "pitch", "roll",
         "off by", "gyroscope x y z (rad/s)");
  fflush(stdout);

  for (const Streamed& s : kStreamed) {
    // Each sensor is batched at 20 ms with no report latency and then activated; one that fails to
    // activate is reported, and the run goes on without it.
    manager->batch(native, s.id, kPeriodNs, 0);
    if (manager->activate(native, s.id, true) != 0)
      printf("  (sensor %d could not be switched on; see the log)\n", s.id);
  }

  std::map<int, Seen> seen;
  double worst = 0, sum = 0;
  int compared = 0;
  double nextLine = 0.5;
  const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
  sensors_event_t events[SensorManager::kMaxPollEvents];
  while (kv::sim::bootTimeNs() < end) {
    const int n = manager->pollEvent(events, SensorManager::kMaxPollEvents);
    for (int i = 0; i < n; ++i) {
      const sensors_event_t& e = events[i];
      // Meta-data events carry no sensor values and are not counted.
      if (e.type == SENSOR_TYPE_META_DATA) continue;
      Seen& s = seen[e.sensor - 1];
      ++s.events;
      s.last = e;
      if (e.type != SENSOR_TYPE_ORIENTATION) continue;
      // The truth is taken kHeadingLagS earlier, 28 samples of 20 ms or 0.56 s, to match the
      // library's averaging. remainder folds the difference into [-180, 180], so an azimuth of 359
      // against a truth of 1 gives -2, not 358.
      const double t = static_cast<double>(e.timestamp - start) / 1e9;
      const double truth = motion->attitude(t - kHeadingLagS).headingDeg;
      const double off = remainder(e.orientation.azimuth - truth, 360.0);
      if (t >= 1.5) {  // the library's averages have filled
        worst = fmax(worst, fabs(off));
        sum += fabs(off);
        ++compared;
      }
      // A row is printed when event time reaches nextLine, which moves on by 0.5 s with each row.
      if (t >= nextLine) {
        // The gyroscope's latest event, or zeros if none has arrived yet; indexing seen[3] creates
        // the entry when it is missing.
        const sensors_event_t& gyro = seen[3].last;
        printf("  %5.1fs  %8.1f  %8.1f %8.1f %8.1f  %8.1f  %s", t, truth, e.orientation.azimuth,
               e.orientation.pitch, e.orientation.roll, off, t < 1.5 ? "(averages filling) " : "");
        printValues(gyro, 3);
        printf("\n");
        fflush(stdout);
        nextLine += 0.5;
      }
    }
  }
  for (const Streamed& s : kStreamed) manager->activate(native, s.id, false);

  printf("\n  %-31s %7s  %s\n", "sensor", "events", "last event: time, values");
  for (const Streamed& s : kStreamed) {
    // seen[s.id] adds an empty entry for a sensor that sent nothing, so its row shows 0 events and
    // no values.
    const Seen& got = seen[s.id];
    printf("  %-2d %-28s %7llu ", s.id, s.name, static_cast<unsigned long long>(got.events));
    // An event with timestamp 0 is shown as such rather than as a time, which would come out
    // negative against start.
    if (got.events && got.last.timestamp == 0) {
      printf(" stamped 0");
      printValues(got.last, valueCount(s.id));
      printf("  (this library leaves it empty)");
    } else if (got.events) {
      printf(" %7.3fs", static_cast<double>(got.last.timestamp - start) / 1e9);
      printValues(got.last, valueCount(s.id));
    }
    printf("\n");
  }
  // The mean is printed only when at least one event after 1.5 s was compared, so there is no
  // division by zero.
  if (compared > 0)
    printf("\n  orientation against the truth %.2f s earlier: mean %.1f deg, worst %.1f deg over %d "
           "events\n",
           kHeadingLagS, sum / compared, worst, compared);
  fflush(stdout);

  // Teardown order: the poll context and the connection first, then the singletons, then the
  // simulator, and the libraries last.
  delete sensors_poll_context_t::contextInstance;
  manager->removeSensorConnection(native);
  SensorCalibration::destroyInstance();
  VendorInterface::destroyInstance();
  ZyrInterface::destroyInstance();
  SensorManager::destroyInstance();
  SensorList::destroyInstance();
  sim.reset();
  dlclose(library);
  if (custom) dlclose(custom);
  // Success means the orientation sensor (id 2) delivered at least one event.
  return seen[2].events > 0 ? 0 : 1;
}
