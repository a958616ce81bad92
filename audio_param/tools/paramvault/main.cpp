// paramvault: queries the audio tuning parameter database, for tuning engineers.
//   paramvault [--dir DIR]... list
//   paramvault [--dir DIR]... params TYPE
//   paramvault [--dir DIR]... categories TYPE
//   paramvault [--dir DIR]... get TYPE PATH PARAM [FIELD]
//   paramvault [--dir DIR]... explain TYPE PATH
//   paramvault [--dir DIR]... features
//   paramvault [--dir DIR]... tree TYPE [ROOT FEATURE PATH]
//   paramvault set TYPE PATH PARAM VALUE
//   paramvault setfield TYPE PATH PARAM FIELD VALUE
//   paramvault watch [TYPE] [SECONDS]
// Without --dir it loads the set of the handset named by KV_ROOT, as the audio
// service does; with --dir it loads only those host directories.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

const char kUsage[] =
    "usage: paramvault [--dir DIR]... list\n"
    "       paramvault [--dir DIR]... params TYPE\n"
    "       paramvault [--dir DIR]... categories TYPE\n"
    "       paramvault [--dir DIR]... get TYPE PATH PARAM [FIELD]\n"
    "       paramvault [--dir DIR]... explain TYPE PATH\n"
    "       paramvault [--dir DIR]... features\n"
    "       paramvault [--dir DIR]... tree TYPE [ROOT FEATURE PATH]\n"
    "       paramvault set TYPE PATH PARAM VALUE\n"
    "       paramvault setfield TYPE PATH PARAM FIELD VALUE\n"
    "       paramvault watch [TYPE] [SECONDS]\n"
    "set and setfield save the changed audio type into the handset's custom directory and\n"
    "print the value as stored (noting when the conversion changed what was typed);\n"
    "watch prints every change callback (of TYPE only, when given) as files change there\n"
    "(SECONDS 0 or none: until interrupted).\n"
    "PATH is a category path such as Band,NB,Profile,Normal,VolIndex,3.\n"
    "Without --dir the set of the handset named by KV_ROOT is loaded.\n"
    "Library log lines below warnings show only with KV_LOG_LEVEL set (KV_LOG_LEVEL=V).\n";

int usage(const char* problem) {
  if (problem != nullptr) {
    fprintf(stderr, "paramvault: %s\n", problem);
  }
  fputs(kUsage, stderr);
  return 2;
}

bool argCountFits(const std::string& cmd, size_t n) {
  if (cmd == "list") return n == 0;
  if (cmd == "params") return n == 1;
  if (cmd == "categories") return n == 1;
  if (cmd == "get") return n == 3 || n == 4;
  if (cmd == "explain") return n == 2;
  if (cmd == "features") return n == 0;
  if (cmd == "tree") return n == 1 || n == 4;
  if (cmd == "set") return n == 4;
  if (cmd == "setfield") return n == 5;
  if (cmd == "watch") return n <= 2;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(argv[i], "--dir") == 0) {
      if (i + 1 == argc) {
        return usage("--dir needs a directory");
      }
      dirs.push_back(argv[++i]);
      continue;
    }
    args.push_back(argv[i]);
  }
  if (args.empty()) {
    args.push_back("list");
  }
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (!argCountFits(cmd, args.size())) {
    return usage(("unknown command or wrong arguments: " + cmd).c_str());
  }
  std::string problem;
  if (!pvtool::dirsExist(dirs, &problem)) {
    fprintf(stderr, "paramvault: %s\n", problem.c_str());
    return 2;
  }
  if (!dirs.empty()) {
    unsetenv("KV_ROOT");  // --dir names host directories
  }
  setenv("KV_LOG_LEVEL", "W", 0);  // the library's info lines only when asked for
  pvtool::Vault vault(dirs);
  pvtool::Output io{stdout, stderr};
  if (cmd == "list") return pvtool::cmdList(vault, io);
  if (cmd == "params") return pvtool::cmdParams(vault, args[0], io);
  if (cmd == "categories") return pvtool::cmdCategories(vault, args[0], io);
  if (cmd == "explain") return pvtool::cmdExplain(vault, args[0], args[1], io);
  if (cmd == "features") return pvtool::cmdFeatures(vault, io);
  if (cmd == "tree" && args.size() == 1) return pvtool::cmdTree(vault, args[0], io);
  if (cmd == "tree") return pvtool::cmdApplies(vault, args[0], args[1], args[2], args[3], io);
  if (cmd == "set") return pvtool::cmdSet(vault, args[0], args[1], args[2], args[3], io);
  if (cmd == "setfield") return pvtool::cmdSetField(vault, args[0], args[1], args[2], args[3], args[4], io);
  if (cmd == "watch") return pvtool::cmdWatch(vault, args, io);
  return pvtool::cmdGet(vault, args[0], args[1], args[2], args.size() == 4 ? args[3] : "", io);
}
