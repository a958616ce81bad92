// Shared by the magnetometer library tests: a clean library state and an empty
// simulated handset per test, a fake wall clock, and point generators.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "magcal_state.h"
#include "sim/handset.h"

namespace magcal_test {

struct Point {
  int x, y, z;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Every reading is 20 ms after the previous one, so each sample passes the
// 15 ms spacing of point collection.
inline int64_t fakeNowMs = 0;
inline int64_t fakeClockMs() { return fakeNowMs += 20; }

// `n` points of a Fibonacci sphere, visited with index stride `stride`
// (coprime to n) so that consecutive points are far apart; rounded to counts.
inline std::vector<Point> spherePoints(Point c, double radius, int n, int stride = 37) {
  const double golden = M_PI * (3.0 - std::sqrt(5.0));
  std::vector<Point> out;
  for (int k = 0; k < n; ++k) {
    int i = (k * stride) % n;
    double z = 1.0 - 2.0 * (i + 0.5) / n;
    double rho = std::sqrt(1.0 - z * z);
    double phi = golden * i;
    out.push_back({c.x + static_cast<int>(std::lround(radius * rho * std::cos(phi))),
                   c.y + static_cast<int>(std::lround(radius * rho * std::sin(phi))),
                   c.z + static_cast<int>(std::lround(radius * z))});
  }
  return out;
}

class MagcalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    magcal_reset_state();
    std::string error;
    handset = kv::sim::Handset::createBare(&error);
    ASSERT_NE(nullptr, handset) << error;
    std::filesystem::create_directories(host("/vendor/nvcfg/sensor"));
    fakeNowMs = 1000000;
    magcal_clock_ms = fakeClockMs;
  }
  void TearDown() override {
    magcal_reset_state();
    handset.reset();
  }

  std::string host(const std::string& handsetPath) const { return handset->hostPath(handsetPath); }
  std::string calFile() const { return host(MAGCAL_CAL_FILE); }

  // What the sensor module does when it binds the library.
  void bind() {
    LibInitParams params{3, 7, 1};
    ASSERT_EQ(0, MAG_LIB_API_INTERFACE.initLib(&params));
  }

  // One sample in counts straight through the calibration. With `move` the
  // pitch changes by 5 degrees first (away from level), so the sample may be
  // collected; without, it is only corrected and graded.
  sensors_event_t feed(Point p, bool move = true) {
    if (move) ipitch = ipitch == 20.0f ? 25.0f : 20.0f;
    sensors_event_t event{};
    event.type = SENSOR_TYPE_MAGNETIC_FIELD;
    event.data[0] = static_cast<float>(p.x);
    event.data[1] = static_cast<float>(p.y);
    event.data[2] = static_cast<float>(p.z);
    EXPECT_EQ(1, process(&event));
    return event;
  }

  void writeCalFile(const std::vector<int32_t>& words, size_t bytes) {
    std::vector<uint8_t> raw;
    for (int32_t w : words)
      for (int b = 0; b < 4; ++b) raw.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * b)));
    raw.resize(bytes);
    std::ofstream(calFile(), std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                     static_cast<std::streamsize>(raw.size()));
  }

  std::vector<int32_t> readCalFile(size_t* size = nullptr) const {
    std::ifstream in(calFile(), std::ios::binary);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (size) *size = raw.size();
    std::vector<int32_t> words;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4)
      words.push_back(static_cast<int32_t>(raw[i] | raw[i + 1] << 8 | raw[i + 2] << 16 |
                                           static_cast<uint32_t>(raw[i + 3]) << 24));
    return words;
  }

  // Names in the calibration folder (to see that no temporary file stays).
  std::vector<std::string> calFolder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host("/vendor/nvcfg/sensor")))
      names.push_back(e.path().filename().string());
    return names;
  }

  std::unique_ptr<kv::sim::Handset> handset;
};

}  // namespace magcal_test
