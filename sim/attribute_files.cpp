// The simulator's files: whole-file reads and writes, and the generations of
// the attribute files behind their symbolic links.
#include <errno.h>
#include <signal.h>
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

namespace {

// A read lease on `path`, reported to thread `owner` by leaseBreakSignal():
// the descriptor that holds it, or none where leases cannot be had.
UniqueFd leaseFile(const std::string& path, pid_t owner) {
  if (owner == 0) return UniqueFd();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const f_owner_ex to{F_OWNER_TID, owner};
  if (!fd.valid() || fcntl(fd.get(), F_SETSIG, leaseBreakSignal()) != 0 ||
      fcntl(fd.get(), F_SETOWN_EX, &to) != 0 || fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0)
    return UniqueFd();
  return fd;
}

// Ends a lease: explicitly, since a forked child may share the descriptor.
void unlease(UniqueFd& fd) {
  fcntl(fd.get(), F_SETLEASE, F_UNLCK);
  fd.reset();
}

}  // namespace

void pruneGenerations(DeviceState& device, const std::string& name) {
  DeviceState::AttributeFile& file = device.files[name];
  for (auto it = file.seen.begin(); it != file.seen.end() && it->first + 1 < file.current;) {
    if (file.opened.count(it->first)) {
      ++it;
      continue;
    }
    if (auto lease = file.leases.find(it->first); lease != file.leases.end()) {
      unlease(lease->second);
      file.leases.erase(lease);
    }
    unlink((device.dir + generationFile(name, it->first)).c_str());
    file.created.erase(it->first);
    it = file.seen.erase(it);
  }
}

int leaseBreakSignal() { return SIGRTMIN + 4; }

bool SensorSimulator::State::publish(DeviceState& device, const std::string& name,
                                     const std::string& content) {
  DeviceState::AttributeFile& file = device.files[name];
  const uint64_t generation = file.current + 1;
  const std::string target = generationFile(name, generation);
  if (!writeWholeFile(device.dir + target, content)) return false;
  UniqueFd lease = stopping ? UniqueFd() : leaseFile(device.dir + target, threadId);
  // Its creation's close is reported; under a lease no writer's close of it
  // can follow that directly (and be merged with it by inotify), so it is
  // told apart by its place. Without one, by its unchanged content.
  if (lease.valid()) file.created.insert(generation);
  // A new link renamed over the old one: a writer opening the attribute finds
  // either generation, never nothing.
  const std::string link = device.dir + "." + name + ".link";
  unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0 ||
      rename(link.c_str(), (device.dir + name).c_str()) != 0) {
    unlink(link.c_str());
    if (lease.valid()) unlease(lease);
    unlink((device.dir + target).c_str());
    file.created.erase(generation);
    return false;
  }
  file.current = generation;
  file.seen[generation] = content;
  if (lease.valid()) file.leases[generation] = std::move(lease);
  pruneGenerations(device, name);
  return true;
}

void SensorSimulator::State::breakLease(int fd) {
  for (auto& [misc, device] : devices) {
    for (auto& [name, file] : device->files) {
      for (auto it = file.leases.begin(); it != file.leases.end(); ++it) {
        if (it->second.get() != fd) continue;
        const uint64_t generation = it->first;
        file.opened.insert(generation);
        // The next writer finds a fresh generation; only then may this one's
        // open go on. It starts as the kernel's attribute reads back.
        if (generation == file.current) publish(*device, name, freshContent(*device, name));
        unlease(it->second);
        file.leases.erase(generation);
        return;
      }
    }
  }
}

void SensorSimulator::State::releaseLeases() {
  for (auto& [misc, device] : devices) {
    for (auto& [name, file] : device->files) {
      for (auto& [generation, fd] : file.leases) unlease(fd);
      file.leases.clear();
    }
  }
}

}  // namespace kv::sim
