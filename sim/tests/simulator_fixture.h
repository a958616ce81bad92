// A sensor simulator on a fresh handset root, written to and read from as the
// sensor module does.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/handset.h"
#include "sim/sensor_simulator.h"
#include "unique_fd.h"

namespace kv::sim::test {

using namespace std::chrono_literals;

constexpr auto kPatience = std::chrono::seconds(5);  // guards waits for what must happen

inline std::string padded(const std::string& text, size_t size) {
  std::string bytes = text;
  bytes.resize(size, '\0');
  return bytes;
}
inline std::string withNul(const std::string& text) { return text + std::string(1, '\0'); }

class SimulatorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HandsetOptions options;
    options.stageImage = false;
    options.setEnvironment = false;
    std::string error;
    handset_ = Handset::create(options, &error);
    ASSERT_NE(handset_, nullptr) << error;
    sim_ = SensorSimulator::create(*handset_, &error);
    ASSERT_NE(sim_, nullptr) << error;
  }

  // Writes an attribute as the sensor module does: read-write open, one write
  // at offset 0, close.
  void writeAttribute(const std::string& device, const std::string& attribute,
                      const std::string& bytes) {
    UniqueFd fd(open(sim_->attributePath(device, attribute).c_str(), O_RDWR));
    ASSERT_TRUE(fd.valid()) << attribute << ": " << strerror(errno);
    ASSERT_EQ(write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Writes and waits until the simulator recorded it.
  void writeAndWait(const std::string& device, const std::string& attribute,
                    const std::string& bytes) {
    size_t before = sim_->attributeWrites().size();
    writeAttribute(device, attribute, bytes);
    ASSERT_TRUE(sim_->waitForWrites(before + 1, kPatience)) << attribute;
  }

  UniqueFd openReader(const std::string& device) {
    return UniqueFd(open(sim_->devicePath(device).c_str(), O_RDONLY | O_NONBLOCK));
  }

  // Reads whole records until `enough` holds for those read or the patience
  // ran out.
  static std::vector<SensorRecord> readRecordsUntil(
      int fd, const std::function<bool(const std::vector<SensorRecord>&)>& enough,
      std::chrono::milliseconds patience = kPatience) {
    std::vector<SensorRecord> records;
    auto deadline = std::chrono::steady_clock::now() + patience;
    std::string pending;
    while (!enough(records) && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) continue;
      pending.append(buf, static_cast<size_t>(n));
      while (pending.size() >= sizeof(SensorRecord)) {
        SensorRecord record;
        memcpy(&record, pending.data(), sizeof record);
        records.push_back(record);
        pending.erase(0, sizeof record);
      }
    }
    return records;
  }
  // Reads until at least `count` records arrived or the patience ran out.
  static std::vector<SensorRecord> readRecords(int fd, size_t count) {
    return readRecordsUntil(fd, [count](const std::vector<SensorRecord>& r) {
      return r.size() >= count;
    });
  }

  static size_t drain(int fd) {
    size_t total = 0;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) total += static_cast<size_t>(n);
    return total;
  }

  std::unique_ptr<Handset> handset_;
  std::unique_ptr<SensorSimulator> sim_;
};

}  // namespace kv::sim::test
