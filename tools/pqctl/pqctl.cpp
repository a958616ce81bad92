// pqctl: drives the picture-quality service of a simulated handset the way a
// tuning engineer pokes it from the shell. The service is fetched through the
// HIDL runtime from the handset's image and drives a simulated display
// manager in this process; each command prints the service's answer and what
// reached the display (colour registers, coefficients, window, switches).
//
//   pqctl [--root DIR] COMMAND [ARG...] [, COMMAND [ARG...]]...
//
// Without --root a handset is started from the staged image for the run.
#include "pqctl.h"

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <thread>

#include "cli.h"
#include "sim/handset.h"

using vendor::korvalen::hardware::pq::V2_2::IPictureQuality;
using namespace std::chrono_literals;

namespace pqctl {

namespace {

int usage() {
  fprintf(stderr,
          "usage: pqctl [--root DIR] COMMAND [ARG...] [, COMMAND [ARG...]]...\n"
          "commands:\n");
  for (const Command& c : commands()) fprintf(stderr, "  %-36s %s\n", c.synopsis, c.help);
  fprintf(stderr,
          "Commands run in order in one process against one display. After each command\n"
          "pqctl waits for the frame the service asked for and prints what reached the\n"
          "display manager (frame-event waits are not shown).\n");
  return 2;
}

// Waits until the service's frame work is done: events off and the device
// quiet for a moment, at most a second.
void settle(kv::sim::DisplayManager& display) {
  auto until = std::chrono::steady_clock::now() + 1s;
  uint64_t calls = display.totalCalls();
  int quiet = 0;
  while (std::chrono::steady_clock::now() < until && quiet < 4) {
    std::this_thread::sleep_for(10ms);
    uint64_t now = display.totalCalls();
    quiet = (now == calls && !display.state().eventsEnabled) ? quiet + 1 : 0;
    calls = now;
  }
}

}  // namespace

bool run(Session& session, const std::vector<std::string>& words) {
  for (const Command& c : commands()) {
    if (words[0] != c.name) continue;
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (args.size() < c.minArgs || args.size() > c.maxArgs) {
      fprintf(stderr, "pqctl: %s: expected %s\n", c.name, c.synopsis);
      return false;
    }
    std::string line = "> " + words[0];
    for (const std::string& a : args) line += " " + a;
    printf("%s\n", line.c_str());
    session.device.take();
    if (!c.run(session, args)) {
      fprintf(stderr, "pqctl: %s: bad arguments (%s)\n", c.name, c.synopsis);
      return false;
    }
    settle(session.display);
    for (const std::string& l : session.device.take()) printf("  device <- %s\n", l.c_str());
    fflush(stdout);
    return true;
  }
  fprintf(stderr, "pqctl: unknown command '%s'\n", words[0].c_str());
  return false;
}

int runCommandLine(int argc, char** argv) {
  const kv::cli::CommandLine line = kv::cli::parseRoot(argc, argv);
  const std::string& root = line.root;
  const int first = line.first;
  if (first >= argc || strcmp(argv[first], "--help") == 0 || strcmp(argv[first], "-h") == 0) return usage();

  const std::vector<std::vector<std::string>> script = kv::cli::splitScript(argc, argv, first);
  for (const auto& words : script) {
    if (words.empty()) continue;
    bool known = false;
    for (const Command& c : commands()) known = known || words[0] == c.name;
    if (!known) {
      fprintf(stderr, "pqctl: unknown command '%s'\n", words[0].c_str());
      return usage();
    }
  }

  std::string error;
  std::unique_ptr<kv::sim::Handset> handset =
      root.empty() ? kv::sim::Handset::create({}, &error) : kv::sim::Handset::join(root, true, &error);
  if (!handset) {
    fprintf(stderr, "pqctl: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<kv::sim::DisplayManager> display = kv::sim::DisplayManager::create({}, &error);
  if (!display) {
    fprintf(stderr, "pqctl: the display manager did not start: %s\n", error.c_str());
    return 1;
  }
  DeviceLog device;
  display->setListener([&device](unsigned long request, const void* record, size_t size) {
    device.add(request, record, size);
  });
  android::sp<IPictureQuality> pq = IPictureQuality::getService();
  if (pq == nullptr) {
    fprintf(stderr, "pqctl: no %s service in %s (see the log)\n", IPictureQuality::descriptor,
            handset->root().c_str());
    return 1;
  }
  // The worker's start: the colour index table and the first frame.
  if (!display->waitForCount(DISP_IOCTL_SET_COLOR_REG, 1, 10s)) {
    fprintf(stderr, "pqctl: the service wrote no colour registers within 10 s (see the log)\n");
    return 1;
  }
  settle(*display);
  printf("service started; the display holds:\n");
  for (const std::string& l : describeColorRegisters(display->state().colorRegisters))
    printf("  %s\n", l.c_str());
  device.take();

  Session session{pq, *display, device};
  int status = 0;
  for (const std::vector<std::string>& words : script) {
    if (words.empty()) continue;
    if (!run(session, words)) {
      status = 2;
      break;
    }
  }
  // The service's worker never ends; it finds the display gone and backs off.
  display->setListener(nullptr);
  display.reset();
  fflush(stdout);
  return status;
}

}  // namespace pqctl
