// Camera tuning library cost: serving kind 0 and kind 2 (about 1 MB each)
// against a plain memcpy of the same size in the same run, and the time from
// dlopen to the first served record (the load-time assembly included). Best
// of several rounds; the library is loaded by path.
//
//   camera_tuning_bench LIBRARY.so [rounds]
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "camera_tuning/camera_tuning_types.h"

namespace {

using Clock = std::chrono::steady_clock;
using GetDefaultData = uint32_t (*)(CAMERA_DATA_TYPE_ENUM, void*, unsigned int);
using GetDefaultDataFunc = GetDefaultData (*)(int);

template <typename F>
double bestUs(int rounds, F&& run) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    run();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (us < best) best = us;
  }
  return best;
}

GetDefaultData load(const char* path, void** handle) {
  *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!*handle) return nullptr;
  auto func = reinterpret_cast<GetDefaultDataFunc>(dlsym(*handle, "getDefaultDataFunc"));
  return func ? func(0) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: camera_tuning_bench LIBRARY.so [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? atoi(argv[2]) : 50;

  // dlopen to the first record, each round on a fresh load.
  double firstUs = bestUs(rounds, [&] {
    void* handle = nullptr;
    GetDefaultData serve = load(argv[1], &handle);
    CAMERA_3A_RECORD_T record;
    if (!serve || serve(CAMERA_DATA_3A_RECORD, &record, sizeof record) != 0) {
      fprintf(stderr, "%s: %s\n", argv[1], dlerror() ? dlerror() : "does not serve kind 1");
      exit(1);
    }
    dlclose(handle);
  });

  void* handle = nullptr;
  GetDefaultData serve = load(argv[1], &handle);
  if (!serve) {
    fprintf(stderr, "%s: cannot load\n", argv[1]);
    return 1;
  }
  printf("%-28s %10s %10s %7s\n", "", "served us", "memcpy us", "ratio");
  const struct {
    CAMERA_DATA_TYPE_ENUM kind;
    uint32_t size;
  } kinds[] = {{CAMERA_DATA_ISP_IMAGE, kIspImageSize}, {CAMERA_DATA_SHADING_IMAGE, kShadingImageSize}};
  for (const auto& k : kinds) {
    std::vector<uint8_t> source(k.size), out(k.size);
    // Both sides start from a served copy, so the source pages are as warm.
    serve(k.kind, source.data(), k.size);
    double served = bestUs(rounds, [&] { serve(k.kind, out.data(), k.size); });
    double copied = bestUs(rounds, [&] {
      memcpy(out.data(), source.data(), k.size);
      asm volatile("" : : "r"(out.data()) : "memory");
    });
    printf("kind %-2d (%7u bytes)         %10.1f %10.1f %7.2f\n", k.kind, k.size, served, copied,
           served / copied);
  }
  printf("dlopen to the first record  %10.1f us\n", firstUs);
  dlclose(handle);
  return 0;
}
