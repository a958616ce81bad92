// kv-sensorsim: serves the simulated sensor devices of a handset root until
// SIGINT or SIGTERM, printing every attribute write, so that other processes
// (the demo, tools) can use a handset that this process serves.
//   kv-sensorsim --root DIR [--devices all|acc,mag,...] [--sensorlist n0,...,n6]
//                [--maglibinfo NAME,LAYOUT,DEVICEID] [--scene table|lively|turn|flat]
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/handset.h"
#include "sim/sensor_scenes.h"
#include "sim/sensor_simulator.h"

namespace {

// Prints the usage text with the turn rate and flat heading filled in, and returns 2, the exit
// status for a bad command line.
int usage() {
  fprintf(stderr,
          "usage: kv-sensorsim --root DIR [--devices all|acc,mag,...]\n"
          "                    [--sensorlist name0,...,name6] [--maglibinfo NAME,LAYOUT,DEVICEID]\n"
          "                    [--scene table|lively|turn|flat]\n"
          "  --scene table   the handset lies still on a table (the default)\n"
          "  --scene lively  from the start: walking (step_c), a hand passing the\n"
          "                  proximity sensor every second (ps), changing light (als),\n"
          "                  drifting pressure (baro) and humidity (hmdy)\n"
          "  --scene turn    lying level, turning clockwise from north at %g degrees\n"
          "                  a second (acc, mag, gyro)\n"
          "  --scene flat    lying level and still at heading %g (acc, mag, gyro)\n",
          kv::sim::kTurnDegPerSecond, kv::sim::kFlatHeadingDeg);
  return 2;
}

// getline splits on each comma, so "acc,,mag" gives three parts with an empty middle one, a
// trailing comma adds no empty last part, and an empty text gives no parts.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

// The written bytes as text: printable characters, escapes for the others, and
// a trailing run of NULs as a count.
std::string describe(const std::string& bytes) {
  // Trailing NULs are cut off and only counted, so "12\0\0" prints as "12" + 2 NUL.
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  std::string text = "\"";
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Quote and backslash are hex-escaped along with the unprintable bytes, so the quoted text
    // stays unambiguous: a newline prints as \x0a and a quote as \x22.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      snprintf(escape, sizeof(escape), "\\x%02x", c);
      text += escape;
    }
  }
  text += "\"";
  if (end < bytes.size()) text += " + " + std::to_string(bytes.size() - end) + " NUL";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, devices = "all", sensorList, magLibInfo, scene = "table";
  for (int i = 1; i < argc; ++i) {
    // Every option takes a value, so an option in last place (or any odd word count) is a usage
    // error; each option consumes two words.
    if (i + 1 >= argc) return usage();
    if (!strcmp(argv[i], "--root")) root = argv[++i];
    else if (!strcmp(argv[i], "--devices")) devices = argv[++i];
    else if (!strcmp(argv[i], "--sensorlist")) sensorList = argv[++i];
    else if (!strcmp(argv[i], "--maglibinfo")) magLibInfo = argv[++i];
    else if (!strcmp(argv[i], "--scene")) scene = argv[++i];
    else return usage();
  }
  // The scene name is checked before anything is built, which is why the result of setSceneSet
  // further down can be ignored.
  if (root.empty() || !kv::sim::isSceneSet(scene)) return usage();

  std::string error;
  auto handset = kv::sim::Handset::join(root, false, &error);
  if (!handset) {
    fprintf(stderr, "kv-sensorsim: %s\n", error.c_str());
    return 1;
  }
  // The simulator thread inherits the mask: only sigwait below takes the signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto sim = kv::sim::SensorSimulator::create(*handset, &error);
  if (!sim) {
    fprintf(stderr, "kv-sensorsim: %s\n", error.c_str());
    return 1;
  }
  // "all" adds every device in one call; otherwise names are added in order and the first failure
  // stops, leaving its message in error.
  bool added = devices == "all" ? sim->addAllDevices(&error) : true;
  if (devices != "all") {
    for (const std::string& name : splitCommas(devices)) {
      if (!(added = sim->addDevice(name, &error))) break;
    }
  }
  if (!added) {
    fprintf(stderr, "kv-sensorsim: %s\n", error.c_str());
    return 1;
  }
  // An empty list is never set: without the option "/dev/sensorlist" stays as the simulator made
  // it.
  if (!sensorList.empty() && !sim->setSensorList(splitCommas(sensorList))) {
    fprintf(stderr, "kv-sensorsim: --sensorlist takes at most 7 names of at most 16 bytes\n");
    return 1;
  }
  if (!magLibInfo.empty()) {
    std::vector<std::string> parts = splitCommas(magLibInfo);
    if (parts.size() != 3 ||
        !sim->setMagLibInfo(parts[0], atoi(parts[1].c_str()), atoi(parts[2].c_str()))) {
      fprintf(stderr, "kv-sensorsim: --maglibinfo takes NAME,LAYOUT,DEVICEID\n");
      return 1;
    }
  }
  // Set after the devices are added, because the motion sets need "acc" and "mag" present; the
  // scenes' time starts at this boot-time instant.
  kv::sim::setSceneSet(*sim, scene, kv::sim::bootTimeNs());
  // The listener runs on the simulator thread; each line is flushed so a reader on a pipe sees
  // every write at once.
  sim->setWriteListener([](const kv::sim::AttributeWrite& write) {
    printf("%s/%s: %zu bytes %s\n", write.device.c_str(), write.attribute.c_str(),
           write.bytes.size(), describe(write.bytes).c_str());
    fflush(stdout);
  });
  // This line tells a watching process that setup is done; flushed because stdout to a pipe is
  // fully buffered.
  printf("kv-sensorsim: serving %s\n", sim->root().c_str());
  fflush(stdout);

  int signal = 0;
  // Returning from main after the signal runs the simulator's destructor, which removes the nodes
  // and files it created; an unblocked SIGINT would end the process without that.
  sigwait(&stopSignals, &signal);
  printf("kv-sensorsim: stopped by signal %d\n", signal);
  return 0;
}
