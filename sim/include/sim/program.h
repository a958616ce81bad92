// A program of the image started as a process of the simulated handset (it
// inherits KV_ROOT), with its log lines in a file of its own. Under a handset
// ABI build the program runs under the same user-mode emulator as the tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv::sim {

class ProgramProcess {
 public:
  // Starts `path` with `args`; KV_LOG_FILE names `logFile` in the child, and
  // its standard output goes to `outputFile` and its standard error to
  // `errorFile` when they are named. Null with a message in *error when the
  // process cannot be made.
  static std::unique_ptr<ProgramProcess> start(const std::string& path,
                                               const std::vector<std::string>& args,
                                               const std::string& logFile,
                                               std::string* error = nullptr,
                                               const std::string& outputFile = "",
                                               const std::string& errorFile = "");
  // A process still running is killed and reaped.
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  // What the program has logged so far.
  std::string log() const;
  // Waits until the log holds `text`; false when the process ended first or
  // the time ran out.
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout);
  // Waits for the end; the wait status, or nothing when the time ran out.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // Sends `signal` and waits for the end; the wait status.
  int stop(int signal);

 private:
  ProgramProcess(pid_t pid, std::string logFile) : pid_(pid), logFile_(std::move(logFile)) {}
  bool reap(bool block);
  pid_t pid_;
  std::string logFile_;
  std::optional<int> status_;
};

// Runs a program to its end; its exit code (128 + signal when killed by one),
// or -1 when it could not be started or ran longer than `timeout`.
int runProgram(const std::string& path, const std::vector<std::string>& args,
               const std::string& logFile,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace kv::sim
