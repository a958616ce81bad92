// sensorprobe mag: the magnetometer calibration at work on a simulated handset
// that is turned through all orientations and then held still at known
// headings.
//
//   sensorprobe mag [driver|table] [options]
//
// driver (default): the sensor module's magnetometer and accelerometer drivers
//   run in this process against the simulated kernel; the magnetometer driver
//   binds the library that "maglibinfo" names, and the accelerometer samples
//   are handed to the library as the module's fusion drivers hand them.
// table: the tool calls the library's MAG_LIB_API_INTERFACE table itself.
//
// Both run in real time: the library spaces its calibration points by its
// own clock.
#include <dlfcn.h>
#include <math.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <magcal/mag_lib_api.h>

#include "AccelerationSensor.h"
#include "MagneticSensor.h"
#include "SensorCalibration.h"
#include "SensorList.h"
#include "SensorManager.h"
#include "sim/handset.h"
#include "sim/handset_motion.h"
#include "sim/sensor_record.h"
#include "sim/sensor_simulator.h"
#include "sensorprobe.h"

namespace {

// The library counts 31.25 to a microtesla, so 300 counts are 9.6 µT; every conversion below
// multiplies or divides by this.
constexpr double kCountsPerUt = 31.25;  // the library's unit: 1/31.25 µT
constexpr int64_t kPeriodNs = 20000000;  // 50 Hz
constexpr const char* kLibrary = "/vendor/lib64/libcalmodule_vxmR410.so";
// Read back as exactly 13 int32 values, or 52 bytes: the centre in counts comes first in three
// values and the radius is the last value. A file of any other size counts as not written.
constexpr const char* kCalibrationFile = "/vendor/nvcfg/sensor/wex.json";

// Help goes to stdout and returns 0; a refusal goes to stderr and returns 2.
int usage(FILE* out) {
  fprintf(out,
          "usage: sensorprobe mag [driver|table] [--offset X,Y,Z] [--field UT] [--noise UT]\n"
          "                       [--turn S] [--headings H,H,...] [--hold S]\n"
          "\n"
          "Shows the magnetometer calibration on a simulated handset that is turned through all\n"
          "orientations in a field of --field uT (default 50) with a hard-iron offset of --offset\n"
          "uT (default 9.6,-6.4,4.8, that is 300,-200,150 counts of the library) and noise of\n"
          "+-NOISE uT (default 0.3) for --turn seconds (default 20), then held still, lying level,\n"
          "at each of --headings (degrees, default 0,90,180,270) for --hold seconds (default 3).\n"
          "It prints the accuracy rising to 3, the offset the library saved beside the true one,\n"
          "and the heading at each held heading.\n"
          "\n"
          "  driver  the module's magnetometer driver, in this process, against the simulated\n"
          "          kernel (default)\n"
          "  table   the library's function table, called directly\n"
          "\n"
          "%s", kWhyNotSensortest);
  return out == stderr ? 2 : 0;
}

// Reads comma-separated finite numbers; for example, "9.6,-6.4,4.8" gives three values. An empty
// item, as in "1,,2", or a trailing comma leaves strtod with nothing to read and fails, as does
// any separator other than a comma. out is cleared first and may hold a partial list after a
// failure.
bool parseList(const char* text, std::vector<double>* out) {
  out->clear();
  const char* p = text;
  for (;;) {
    char* end = nullptr;
    double v = strtod(p, &end);
    if (end == p || !isfinite(v)) return false;
    out->push_back(v);
    if (*end == '\0') return true;
    if (*end != ',') return false;
    p = end + 1;
  }
}

// Accepts zero or any finite value above it, and only when the whole text is a number; out is left
// unchanged on failure. --field adds its own check that the value is above zero.
bool parsePositive(const char* text, double* out) {
  char* end = nullptr;
  double v = strtod(text, &end);
  if (end == text || *end || !isfinite(v) || v < 0) return false;
  *out = v;
  return true;
}

// A file that cannot be opened gives an empty string; callers treat that as not written, because
// its size is not 52 bytes.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Prints what the library reports while the handset moves.
class Reporter {
 public:
  // The reporter holds references only, so the handset and the motion must outlive it.
  Reporter(const kv::sim::Handset& handset, const kv::sim::HandsetMotion& motion)
      : mHandset(handset), mMotion(motion) {}

  void header(const char* mode, const std::string& library) {
    const kv::sim::MotionParams& p = mMotion.params();
    printf("sensorprobe mag: %s\n", mode);
    printf("  library   %s\n", library.c_str());
    printf("  field     %.1f uT, dip %.0f deg; noise +-%.2f uT\n", p.fieldUt, p.inclinationDeg,
           p.magNoiseUt);
    printf("  offset    (%.2f, %.2f, %.2f) uT = (%.0f, %.0f, %.0f) counts, the true hard iron\n",
           p.hardIronUt[0], p.hardIronUt[1], p.hardIronUt[2], p.hardIronUt[0] * kCountsPerUt,
           p.hardIronUt[1] * kCountsPerUt, p.hardIronUt[2] * kCountsPerUt);
    printf("  motion    turned through all orientations for %.0f s, then held level at", p.turnSeconds);
    for (double h : p.headingsDeg) printf(" %.0f", h);
    printf(" deg, %.0f s each\n", p.holdSeconds);
    printf("  (a line each second while turning, one where the accuracy changes (new), and one\n"
           "   at the end of each hold; |B| and heading as the library reports them)\n\n");
    printf("  %6s  %-16s %8s %9s %8s  %s\n", "time", "phase", "accuracy", "|B| uT", "heading",
           "offset saved in the calibration file");
    fflush(stdout);
  }

  // One calibrated sample at t seconds, with the heading the library reports.
  void sample(double t, const float field[3], int accuracy, double heading) {
    // The phase is 0 while turning; during the holds it is 1 plus the number of whole holds
    // elapsed, capped at the number of headings because the last hold runs to the end. With 20 s
    // of turning and 3 s holds, t = 26.5 gives 1 + floor(6.5 / 3) = 3, the third heading.
    double held = 0;
    bool holding = mMotion.holding(t, &held);
    const kv::sim::MotionParams& p = mMotion.params();
    int phase = 0;  // 0 turning, k: the k-th hold (the last one lasts)
    if (holding)
      phase = std::min(static_cast<int>(p.headingsDeg.size()),
                       1 + static_cast<int>((t - p.turnSeconds) / p.holdSeconds));
    // When the phase changes, the previous hold's last sample, still in mLast, is printed before
    // it is replaced.
    if (phase != mPhase) finishPhase();
    mPhase = phase;
    mLast = {t, {field[0], field[1], field[2]}, accuracy, heading, held, holding};
    // Records the first time accuracy 3 appears, in seconds since start; the value stays -1 if
    // that never happens.
    if (accuracy == 3 && mFirstAccurate < 0) mFirstAccurate = t;
    bool changed = accuracy != mLastAccuracy;
    mLastAccuracy = accuracy;
    if (holding) return;  // a hold is reported once, at its end
    // While turning, a row is printed when the accuracy changes or a whole second has passed;
    // after a row at t = 3.02, the next is due at 4.
    if (changed || t >= mNextLine) {
      printLine(changed ? "turning (new)" : "turning");
      mNextLine = floor(t) + 1;
    }
  }

  // Prints the end of the last hold and the summary; 0 when the library
  // reached accuracy 3.
  int finish() {
    // The last hold never sees a change of phase, so its row is printed here.
    finishPhase();
    printf("\n");
    if (mFirstAccurate >= 0) printf("  accuracy 3 reached after %.1f s of turning\n", mFirstAccurate);
    else printf("  accuracy 3 was never reached\n");
    int32_t c[13];
    std::string saved = readFile(mHandset.hostPath(kCalibrationFile));
    const double* truth = mMotion.params().hardIronUt;
    // The error is the straight-line distance in counts from the saved centre to the true offset:
    // a centre of (304, -197, 150) against a truth of (300, -200, 150) gives 5 counts, or 0.16 µT.
    if (saved.size() == sizeof c) {
      memcpy(c, saved.data(), sizeof c);
      double error = sqrt(pow(c[0] - truth[0] * kCountsPerUt, 2) +
                          pow(c[1] - truth[1] * kCountsPerUt, 2) +
                          pow(c[2] - truth[2] * kCountsPerUt, 2));
      printf("  %s: centre (%d, %d, %d) counts = (%.2f, %.2f, %.2f) uT, radius %d counts = %.2f uT\n",
             kCalibrationFile, c[0], c[1], c[2], c[0] / kCountsPerUt, c[1] / kCountsPerUt,
             c[2] / kCountsPerUt, c[12], c[12] / kCountsPerUt);
      printf("  true offset (%.0f, %.0f, %.0f) counts: off by %.1f counts (%.3f uT)\n",
             truth[0] * kCountsPerUt, truth[1] * kCountsPerUt, truth[2] * kCountsPerUt, error,
             error / kCountsPerUt);
    } else {
      printf("  %s: not written (no consistent fit)\n", kCalibrationFile);
    }
    fflush(stdout);
    // Success depends only on reaching accuracy 3; the saved offset does not affect it.
    return mFirstAccurate >= 0 ? 0 : 1;
  }

 private:
  struct Sample {
    // A time of -1 means no sample has been taken yet.
    double t = -1;
    float field[3] = {0, 0, 0};
    int accuracy = 0;
    double heading = 0;
    double held = 0;
    bool holding = false;
  };

  void finishPhase() {
    // There is nothing to print before the first sample, or when the last sample was taken while
    // turning.
    if (mLast.t < 0 || !mLast.holding) return;
    char phase[32];
    snprintf(phase, sizeof phase, "held at %.0f", mLast.held);
    printLine(phase);
  }

  void printLine(const char* phase) {
    const Sample& s = mLast;
    // The magnitude of the calibrated field as the library returned it. The calibration file is
    // read again for every row, so each row shows the offset saved up to that point.
    double magnitude = sqrt(s.field[0] * s.field[0] + s.field[1] * s.field[1] +
                            s.field[2] * s.field[2]);
    printf("  %5.1fs  %-16s %8d %9.2f %8.0f  %s\n", s.t, phase, s.accuracy, magnitude, s.heading,
           savedOffset().c_str());
    fflush(stdout);
  }

  std::string savedOffset() const {
    std::string saved = readFile(mHandset.hostPath(kCalibrationFile));
    int32_t c[13];
    // Returns "-" until the file holds exactly 13 values.
    if (saved.size() != sizeof c) return "-";
    memcpy(c, saved.data(), sizeof c);
    char text[96];
    snprintf(text, sizeof text, "(%.2f, %.2f, %.2f) uT", c[0] / kCountsPerUt, c[1] / kCountsPerUt,
             c[2] / kCountsPerUt);
    return text;
  }

  const kv::sim::Handset& mHandset;
  const kv::sim::HandsetMotion& mMotion;
  Sample mLast;
  int mPhase = 0;
  // Set to -1 so the very first sample counts as a change and prints a "turning (new)" row.
  int mLastAccuracy = -1;
  double mNextLine = 1;
  double mFirstAccurate = -1;
};

// The library copy of the handset's vendor library folder. The module looks
// the library up by name; with this copy loaded, that lookup finds it, as the
// handset's library search path would.
void* loadHandsetLibrary(const kv::sim::Handset& handset, std::string* where) {
  // On success, where gets the host path. On failure, the error is printed, where is left
  // unchanged and the result is null.
  std::string path = handset.hostPath(kLibrary);
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  if (!lib) {
    fprintf(stderr, "sensorprobe mag: cannot load %s: %s\n", path.c_str(), dlerror());
    return nullptr;
  }
  *where = path;
  return lib;
}

int runDriver(const kv::sim::Handset& handset, std::shared_ptr<const kv::sim::HandsetMotion> motion) {
  std::string error;
  auto sim = kv::sim::SensorSimulator::create(handset, &error);
  // The simulated kernel gets only an accelerometer and a magnetometer. The library is loaded
  // before the drivers are built, so the magnetometer driver finds it by name.
  if (!sim || !sim->addDevice("acc", &error) || !sim->addDevice("mag", &error)) {
    fprintf(stderr, "sensorprobe mag: cannot start the simulated sensor kernel: %s\n", error.c_str());
    return 1;
  }
  std::string path;
  void* preload = loadHandsetLibrary(handset, &path);
  if (!preload) return 1;

  SensorList::getInstance();
  int status = 1;
  {
    AccelerationSensor acc;
    MagneticSensor mag;  // binds the library that "maglibinfo" names
    VendorInterface* vendor = VendorInterface::getInstance();
    // If the driver did not bind its library, no samples are taken and the run ends with status 1.
    if (!vendor->isBound()) {
      fprintf(stderr, "sensorprobe mag: the magnetometer driver did not bind its library (see the log)\n");
    } else {
      Reporter report(handset, *motion);
      report.header("the module's magnetometer driver against the simulated kernel",
                    path + " (named by maglibinfo)");
      const int64_t start = kv::sim::bootTimeNs();
      // The motion starts at start on the boot clock; then each driver is batched at 20 ms and
      // enabled.
      kv::sim::playMotion(*sim, motion, start);
      acc.batch(0, 0, kPeriodNs, 0);
      acc.enable(0, 1);
      mag.batch(1, 0, kPeriodNs, 0);
      mag.enable(1, 1);

      SensorCalibration* calibration = SensorCalibration::getInstance();
      const int64_t end = start + static_cast<int64_t>(motion->duration() * 1e9);
      sensors_event_t events[64];
      while (kv::sim::bootTimeNs() < end) {
        pollfd fds[2] = {{acc.getFd(), POLLIN, 0}, {mag.getFd(), POLLIN, 0}};
        // Waits up to 100 ms, and only when neither driver reports a pending event; the timeout
        // lets the loop check the end time even when no samples arrive.
        if (!acc.pendingEvent() && !mag.pendingEvent()) poll(fds, 2, 100);
        // The accelerometer first: the library takes the latest one with each
        // magnetometer sample.
        int n = acc.readEvents(events, 64);
        for (int i = 0; i < n; ++i) {
          if (events[i].type != SENSOR_TYPE_ACCELEROMETER) continue;
          // Each accelerometer event is copied into the library's sample form: its time, three
          // values and its status.
          sensorData s{};
          s.timestamp = events[i].timestamp;
          memcpy(s.data, events[i].data, 3 * sizeof(float));
          s.status = events[i].acceleration.status;
          calibration->magSetAccData(&s);
        }
        n = mag.readEvents(events, 64);
        for (int i = 0; i < n; ++i) {
          if (events[i].type != SENSOR_TYPE_MAGNETIC_FIELD) continue;
          // For each magnetometer event, the library's current orientation is fetched, and its
          // first value is reported as the heading beside the calibrated field and its accuracy
          // status.
          sensorData orientation{};
          vendor->getOrientation(&orientation);
          report.sample(static_cast<double>(events[i].timestamp - start) / 1e9, events[i].data,
                        events[i].magnetic.status, orientation.data[0]);
        }
      }
      // Both drivers are switched off before the summary reads the calibration file.
      acc.enable(0, 0);
      mag.enable(1, 0);
      status = report.finish();
    }
  }
  // The singletons are torn down once the drivers are gone, and the preloaded library is closed
  // last.
  SensorCalibration::destroyInstance();
  VendorInterface::destroyInstance();
  ZyrInterface::destroyInstance();
  SensorManager::destroyInstance();
  SensorList::destroyInstance();
  dlclose(preload);
  return status;
}

int runTable(const kv::sim::Handset& handset, const kv::sim::HandsetMotion& motion) {
  std::string path;
  void* lib = loadHandsetLibrary(handset, &path);
  if (!lib) return 1;
  // The table must exist and hold all four entries called below; otherwise the library is closed
  // and the run fails.
  auto* table = static_cast<const MagLibApiInterface*>(dlsym(lib, MAG_LIB_API_SYMBOL));
  if (!table || !table->initLib || !table->caliApiSetAccData || !table->doCaliApi ||
      !table->getOrientation) {
    fprintf(stderr, "sensorprobe mag: %s has no usable %s table\n", path.c_str(), MAG_LIB_API_SYMBOL);
    dlclose(lib);
    return 1;
  }
  Reporter report(handset, motion);
  report.header("the library's table, called directly", path);
  LibInitParams params{1, 0x4d, 1};
  // The library is set up once, before any sample.
  table->initLib(&params);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // One step every 20 ms: sleep_until aims at start + k × 20 ms instead of sleeping a fixed time,
  // so late wake-ups do not add up; step k = 50 is due at 1 s. Timestamps count from zero, not
  // from the boot clock.
  for (int64_t k = 0; k * kPeriodNs < static_cast<int64_t>(motion.duration() * 1e9); ++k) {
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(k * kPeriodNs));
    const double t = static_cast<double>(k * kPeriodNs) / 1e9;
    float acc[3], mag[3];
    // The samples come straight from the motion at time t, with no kernel in between.
    motion.accelerometer(t, acc);
    motion.magnetometer(t, mag);
    libSensorData a{k * kPeriodNs, acc[0], acc[1], acc[2], 3};
    libSensorData m{k * kPeriodNs, mag[0], mag[1], mag[2], 3};
    sensorData out{}, orientation{};
    // As in the driver path, each accelerometer sample goes in before the magnetometer sample it
    // belongs with.
    table->caliApiSetAccData(&a);
    table->doCaliApi(&m, &out);
    table->getOrientation(&orientation);
    report.sample(t, out.data, out.status, orientation.data[0]);
  }
  int status = report.finish();
  dlclose(lib);
  return status;
}

}  // namespace

int runMag(int argc, char** argv) {
  kv::sim::MotionParams params;
  // The default offset is 300, -200 and 150 counts, that is, 9.6, -6.4 and 4.8 µT.
  params.hardIronUt[0] = 300 / kCountsPerUt;
  params.hardIronUt[1] = -200 / kCountsPerUt;
  params.hardIronUt[2] = 150 / kCountsPerUt;
  std::string mode = "driver";
  int arg = 0;
  // An optional first word picks the mode; anything else is read as an option.
  if (arg < argc && (!strcmp(argv[arg], "driver") || !strcmp(argv[arg], "table"))) mode = argv[arg++];
  for (; arg < argc; ++arg) {
    const char* option = argv[arg];
    if (!strcmp(option, "-h") || !strcmp(option, "--help")) return usage(stdout);
    if (arg + 1 >= argc) return usage(stderr);
    const char* value = argv[++arg];
    std::vector<double> list;
    bool ok = true;
    const char* accepted = "";  // what the option takes, when that is not plain
    if (!strcmp(option, "--offset")) {
      // Exactly three values are required, one for each axis.
      ok = parseList(value, &list) && list.size() == 3;
      if (ok) std::copy(list.begin(), list.end(), params.hardIronUt);
    } else if (!strcmp(option, "--headings")) {
      // Taken modulo 360 by the motion: 400 would silently be 40.
      ok = parseList(value, &list) &&
           std::all_of(list.begin(), list.end(), [](double h) { return h >= 0 && h < 360; });
      accepted = " (headings are degrees from 0 up to, not including, 360)";
      if (ok) params.headingsDeg = list;
    } else if (!strcmp(option, "--field")) {
      // The field must be above zero; the noise may be zero.
      ok = parsePositive(value, &params.fieldUt) && params.fieldUt > 0;
    } else if (!strcmp(option, "--noise")) {
      ok = parsePositive(value, &params.magNoiseUt);
    } else if (!strcmp(option, "--turn")) {
      // The turn and the hold are each limited to 600 s, and zero is accepted for both.
      ok = parsePositive(value, &params.turnSeconds) && params.turnSeconds <= 600;
    } else if (!strcmp(option, "--hold")) {
      ok = parsePositive(value, &params.holdSeconds) && params.holdSeconds <= 600;
    } else {
      fprintf(stderr, "sensorprobe mag: unknown option %s\n", option);
      return usage(stderr);
    }
    if (!ok) {
      fprintf(stderr, "sensorprobe mag: bad value '%s' for %s%s\n", value, option, accepted);
      return 2;
    }
  }

  std::string error;
  auto handset = kv::sim::Handset::create({}, &error);
  if (!handset) {
    fprintf(stderr, "sensorprobe mag: cannot start a simulated handset: %s\n", error.c_str());
    return 1;
  }
  // runDriver takes the shared motion because it hands it to playMotion; the table path needs only
  // a reference.
  auto motion = std::make_shared<const kv::sim::HandsetMotion>(params);
  return mode == "driver" ? runDriver(*handset, motion) : runTable(*handset, *motion);
}
