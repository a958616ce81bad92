// Set-up shared by the libparamvault-vnd benchmarks: a simulated handset whose
// read-only audio parameter folder is a synthetic set written by
// audio_param/tools/gen_audio_param.py, a private handle loaded from it, and
// best-of-rounds timing.
#pragma once

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <paramvault/ParamVault.h>

#include "sim/handset.h"

namespace pvbench {

// Mounts SETDIR as /vendor/etc/audio_param of a fresh simulated handset and
// quiets the library's messages below errors. Null (after a message) on failure.
inline std::unique_ptr<kv::sim::Handset> mountSet(const char* setDir, std::string* realDir) {
  char real[PATH_MAX];
  if (realpath(setDir, real) == nullptr) {
    perror(setDir);
    return nullptr;
  }
  *realDir = real;
  kv::sim::HandsetOptions o;
  o.stageImage = false;
  std::string err;
  auto handset = kv::sim::Handset::create(o, &err);
  if (!handset) {
    fprintf(stderr, "%s\n", err.c_str());
    return nullptr;
  }
  handset->writeFile("/vendor/etc/.keep", "");
  if (symlink(real, handset->hostPath("/vendor/etc/audio_param").c_str()) != 0) {
    perror("symlink");
    return nullptr;
  }
  appSetDebugLevel(3);
  return handset;
}

// appHandleInit + appHandleParseXml of a private handle over the mounted set;
// with a custom directory its watcher runs, without one none starts (the
// handle keeps the directory list: it must outlive the handle).
inline void loadHandle(AppHandle* h, const char* customDir = nullptr) {
  static const char* dirs[] = {"/vendor/etc/audio_param/", nullptr};
  appHandleInit(h);
  appHandleParseXml(h, dirs, customDir);
}

// Best wall time in seconds of `rounds` runs of f.
template <typename F>
double bestSeconds(int rounds, F f) {
  double best = 1e9;
  for (int i = 0; i < rounds; i++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace pvbench
