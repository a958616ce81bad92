// The command-line shape shared by the handset tools:
//   TOOL [--root DIR] COMMAND [ARG...] [, COMMAND [ARG...]]...
#pragma once

#include <string.h>

#include <string>
#include <vector>

namespace kv::cli {

struct CommandLine {
  std::string root;  // empty: the tool starts a handset of its own
  int first;         // index of the first command word in argv
};

inline CommandLine parseRoot(int argc, char** argv) {
  if (argc > 2 && strcmp(argv[1], "--root") == 0) return {argv[2], 3};
  return {"", 1};
}

// The command words from `first` on, split into commands at "," words.
inline std::vector<std::vector<std::string>> splitScript(int argc, char** argv, int first) {
  std::vector<std::vector<std::string>> script(1);
  for (int i = first; i < argc; ++i) {
    if (strcmp(argv[i], ",") == 0) {
      script.emplace_back();
      continue;
    }
    script.back().push_back(argv[i]);
  }
  return script;
}

}  // namespace kv::cli
