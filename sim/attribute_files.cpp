// The simulator's files: whole-file reads and writes, and the generations of
// the attribute files behind their symbolic links.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "simulator_state.h"

namespace kv::sim {

bool writeWholeFile(const std::string& path, const std::string& content) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string readWholeFile(const std::string& path) {
  std::string content;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return content;
  char buf[512];
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  return content;
}

std::string generationFile(const std::string& name, uint64_t generation) {
  return "." + name + "." + std::to_string(generation);
}

bool parseGenerationFile(const std::string& file, std::string* name, uint64_t* generation) {
  size_t dot = file.rfind('.');
  if (file.size() < 4 || file[0] != '.' || dot == 0 || dot + 1 >= file.size()) return false;
  for (size_t i = dot + 1; i < file.size(); ++i)
    if (file[i] < '0' || file[i] > '9') return false;
  *name = file.substr(1, dot - 1);
  *generation = strtoull(file.c_str() + dot + 1, nullptr, 10);
  return !name->empty();
}

bool SensorSimulator::State::publish(DeviceState& device, const std::string& name,
                                     const std::string& content) {
  DeviceState::AttributeFile& file = device.files[name];
  const uint64_t generation = file.current + 1;
  const std::string target = generationFile(name, generation);
  if (!writeWholeFile(device.dir + target, content)) return false;
  // A new link renamed over the old one: a writer opening the attribute finds
  // either generation, never nothing.
  const std::string link = device.dir + "." + name + ".link";
  unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0 ||
      rename(link.c_str(), (device.dir + name).c_str()) != 0) {
    unlink(link.c_str());
    unlink((device.dir + target).c_str());
    return false;
  }
  file.current = generation;
  file.seen[generation] = content;
  // The previous generation stays for a writer that opened it just before.
  for (auto it = file.seen.begin(); it != file.seen.end() && it->first + 1 < generation;) {
    unlink((device.dir + generationFile(name, it->first)).c_str());
    it = file.seen.erase(it);
  }
  return true;
}

}  // namespace kv::sim
