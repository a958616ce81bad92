// The commands of powerctl.
#pragma once

#include <vendor/korvalen/hardware/power/2.0/IPower.h>

#include <string>
#include <vector>

#include "powerd/power_daemon.h"

namespace powerctl {

struct Session {
  android::sp<vendor::korvalen::hardware::power::V2_0::IPower> power;
  kv::outside::PowerDaemon& daemon;
};

struct Command {
  const char* name;      // first word(s): "scn reg" has name "scn" and verb "reg"
  const char* verb;      // null for one-word commands
  size_t args;           // arguments after the name and verb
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

}  // namespace powerctl
