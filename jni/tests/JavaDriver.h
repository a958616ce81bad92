// Runs the Java driver (BridgeDriver) in a real JVM as its own process on a
// simulated handset: the bridge comes from the handset's vendor library
// folder, the log lines go to a file of the handset.
#pragma once

#include <string>
#include <vector>

#include "sim/handset.h"

namespace kv::jnitest {

struct LogLine {
  char priority;  // V D I W E F
  std::string tag;
  std::string text;
};

// A line the driver printed: "name(arguments) = result".
struct DriverCall {
  std::string name;
  std::string arguments;
  std::string result;
};

struct DriverRun {
  int status = -1;  // exit status; 128 + signal when killed
  std::vector<std::string> out;
  std::string err;
  std::vector<LogLine> log;

  std::vector<DriverCall> calls() const;
  bool printed(const std::string& line) const;
  // Lines with this tag (any priority) whose text begins with `prefix`.
  size_t logged(const std::string& tag, const std::string& prefix) const;
  bool loggedExactly(char priority, const std::string& tag, const std::string& text) const;
  // Everything, for failure messages.
  std::string describe() const;
};

// Why the JVM cannot host the bridge in this build, or empty when it can.
std::string jvmUnavailableReason();

// Runs `java -Djava.library.path=<root>/vendor/<lib> -cp classpath BridgeDriver args...`.
DriverRun runDriver(const kv::sim::Handset& handset, const std::string& classpath,
                    const std::vector<std::string>& args);

}  // namespace kv::jnitest
