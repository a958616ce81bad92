// The commands of pqctl.
#pragma once

#include <vendor/korvalen/hardware/pq/2.2/IPictureQuality.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/display_manager.h"

namespace pqctl {

// What reached the display since the last command, as lines to print.
class DeviceLog {
 public:
  void add(unsigned long request, const void* record, size_t size);
  std::vector<std::string> take();

 private:
  std::mutex mLock;
  std::vector<std::string> mLines;
};

struct Session {
  android::sp<vendor::korvalen::hardware::pq::V2_2::IPictureQuality> pq;
  kv::sim::DisplayManager& display;
  DeviceLog& device;
};

struct Command {
  const char* name;
  size_t minArgs;
  size_t maxArgs;
  const char* synopsis;
  const char* help;
  // False for arguments it cannot read.
  bool (*run)(Session& session, const std::vector<std::string>& args);
};

const std::vector<Command>& commands();
// Runs one command line; false for an unknown command or bad arguments.
bool run(Session& session, const std::vector<std::string>& words);
// The whole tool: arguments as main has them; the exit status.
int runCommandLine(int argc, char** argv);
// The colour registers as a few readable lines.
std::vector<std::string> describeColorRegisters(const DISPLAY_COLOR_REG_T& regs);

}  // namespace pqctl
