// A tool of the build run as a process beside the test: its exit code and
// what it printed on standard output and standard error.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/program.h"

namespace kv::tooltest {

struct Outcome {
  int status;  // exit code, -1 when it did not end by itself
  std::string out, err;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `tool` with `args`, its files in `dir`. The wait is far longer than
// any of the tool's own deadlines: a tool still running then waits for ever
// (and is killed).
inline Outcome runTool(const std::string& tool, const std::vector<std::string>& args,
                       const std::string& dir) {
  const std::string out = dir + "/tool.out", err = dir + "/tool.err";
  std::string error;
  auto p = kv::sim::ProgramProcess::start(tool, args, dir + "/tool.log", &error, out, err);
  EXPECT_NE(p, nullptr) << error;
  if (!p) return {-1, "", ""};
  auto status = p->wait(std::chrono::seconds(60));
  EXPECT_TRUE(status) << "still running after 60 s";
  return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, readFile(out), readFile(err)};
}

}  // namespace kv::tooltest
