// powerctl: drives the power HAL of a simulated handset the way an integrator
// pokes it from the shell: hints, app states, queries and scenario commands go
// through the service (fetched through the HIDL runtime from the handset's
// image) to the power daemon, which runs in this process as it runs in the
// service's process on the handset. Each command prints what the daemon
// received and what came back.
//
//   powerctl [--root DIR] COMMAND [ARG...] [, COMMAND [ARG...]]...
//
// Without --root a handset is started from the staged image for the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "powerctl.h"
#include "powerd/power_daemon.h"
#include "sim/handset.h"

using vendor::korvalen::hardware::power::V2_0::IPower;

namespace {

int usage() {
  fprintf(stderr,
          "usage: powerctl [--root DIR] COMMAND [ARG...] [, COMMAND [ARG...]]...\n"
          "commands:\n");
  for (const powerctl::Command& c : powerctl::commands())
    fprintf(stderr, "  %-40s %s\n", c.synopsis, c.help);
  fprintf(stderr, "Commands run in order in one process, so scenarios registered early can be\n"
                  "configured, enabled and unregistered later in the same run.\n");
  return 2;
}

}  // namespace

namespace powerctl {

int runCommandLine(int argc, char** argv) {
  const kv::cli::CommandLine line = kv::cli::parseRoot(argc, argv);
  const std::string& root = line.root;
  const int first = line.first;
  if (first >= argc || strcmp(argv[first], "--help") == 0 || strcmp(argv[first], "-h") == 0)
    return usage();

  const std::vector<std::vector<std::string>> script = kv::cli::splitScript(argc, argv, first);

  std::string error;
  std::unique_ptr<kv::sim::Handset> handset;
  if (root.empty()) {
    handset = kv::sim::Handset::create({}, &error);
  } else {
    handset = kv::sim::Handset::join(root, true, &error);
  }
  if (!handset) {
    fprintf(stderr, "powerctl: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<kv::outside::PowerDaemon> daemon = kv::outside::PowerDaemon::start(&error);
  if (!daemon) {
    fprintf(stderr, "powerctl: the power daemon did not start: %s\n", error.c_str());
    return 1;
  }
  android::sp<IPower> power = IPower::getService();
  if (power == nullptr) {
    fprintf(stderr, "powerctl: no %s service in %s (see the log)\n", IPower::descriptor,
            handset->root().c_str());
    return 1;
  }
  Session session{power, *daemon};
  for (const std::vector<std::string>& words : script) {
    if (words.empty()) continue;
    if (!run(session, words)) return usage();
  }
  return 0;
}

}  // namespace powerctl
