// Magnetometer library cost: one doCaliApi sample without a refit against a
// plain loop that only scales and copies the same samples, and one refit
// (the sphere fit of the calibration points) at a typical and the largest
// point count. Best of several rounds.
//
//   magcal_bench [rounds]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "magcal_state.h"
#include "sim/handset.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 200000;

template <typename F>
double bestNsPerOp(int rounds, int ops, F&& run) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    run();
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / ops;
    if (ns < best) best = ns;
  }
  return best;
}

// A field of 45 uT turning slowly, as a handset held still reports it.
std::vector<libSensorData> magneticSamples() {
  std::vector<libSensorData> out(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    double a = i * 0.001;
    out[i] = {i * 20000000LL, static_cast<float>(25 * std::cos(a)),
              static_cast<float>(25 * std::sin(a)), -37.4f, 3};
  }
  return out;
}

// Points of a sphere of radius 1562 around (300, -200, 150), straight into the
// point set.
void fillPoints(int n) {
  const double golden = M_PI * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    double z = 1.0 - 2.0 * (i + 0.5) / n, rho = std::sqrt(1.0 - z * z);
    calPoints[i][0] = static_cast<int16_t>(300 + std::lround(1562 * rho * std::cos(golden * i)));
    calPoints[i][1] = static_cast<int16_t>(-200 + std::lround(1562 * rho * std::sin(golden * i)));
    calPoints[i][2] = static_cast<int16_t>(150 + std::lround(1562 * z));
  }
  calPointCount = n;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (rounds < 1) rounds = 1;
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);  // no calibration file: a fresh start
  if (!handset) {
    std::fprintf(stderr, "magcal_bench: %s\n", error.c_str());
    return 1;
  }

  const MagLibApiInterface& api = MAG_LIB_API_INTERFACE;
  LibInitParams params{0, 0, 1};
  api.initLib(&params);
  const libSensorData acc{0, 0.3f, -0.2f, 9.8f, 0};  // lying still: nothing is collected
  api.caliApiSetAccData(&acc);
  std::vector<libSensorData> samples = magneticSamples();
  std::vector<sensorData> out(kSamples);

  double sample = bestNsPerOp(rounds, kSamples, [&] {
    for (int i = 0; i < kSamples; ++i) api.doCaliApi(&samples[i], &out[i]);
  });
  double floor = bestNsPerOp(rounds, kSamples, [&] {
    for (int i = 0; i < kSamples; ++i) {
      out[i].timestamp = samples[i].timestamp;
      out[i].data[0] = samples[i].x * MAGCAL_COUNTS_PER_UT / MAGCAL_COUNTS_PER_UT;
      out[i].data[1] = samples[i].y * MAGCAL_COUNTS_PER_UT / MAGCAL_COUNTS_PER_UT;
      out[i].data[2] = samples[i].z * MAGCAL_COUNTS_PER_UT / MAGCAL_COUNTS_PER_UT;
      out[i].status = static_cast<int8_t>(samples[i].status);
    }
    asm volatile("" : : "r"(out.data()) : "memory");
  });
  if (calPointCount != 0) std::fprintf(stderr, "magcal_bench: points were collected\n");

  std::printf("%-30s %10s\n", "", "ns per op");
  std::printf("%-30s %10.1f\n", "doCaliApi sample, no refit", sample);
  std::printf("%-30s %10.1f\n", "scale and copy only (floor)", floor);
  std::printf("%-30s %10.1f\n", "ratio", sample / floor);
  for (int n : {32, 48, 496}) {
    constexpr int kFits = 2000;
    CalibrationRecord record{};
    fillPoints(n);
    int ok = 1;
    double fit = bestNsPerOp(rounds, kFits, [&] {
      for (int i = 0; i < kFits; ++i) ok &= ical_computeCalibration(&record) == 1;
    });
    if (!ok || std::abs(record.radius - 1562) > 2) std::fprintf(stderr, "magcal_bench: bad fit\n");
    std::string label = "refit, " + std::to_string(n) + " points";
    std::printf("%-30s %10.1f\n", label.c_str(), fit);
  }
  return 0;
}
