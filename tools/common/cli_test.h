// Running a tool's command line in a test, with what it printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::cli {

struct Outcome {
  int status;
  std::string out;  // standard output
};

// Runs `entry` as `tool --root ROOT WORDS...`.
inline Outcome runCaptured(int (*entry)(int, char**), const std::string& tool, const std::string& root,
                           std::vector<std::string> words) {
  std::vector<std::string> args = {tool, "--root", root};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  int status = entry(static_cast<int>(argv.size()), argv.data());
  return {status, testing::internal::GetCapturedStdout()};
}

}  // namespace kv::cli
