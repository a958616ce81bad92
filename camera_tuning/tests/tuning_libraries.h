// The camera tuning libraries of this build, loaded from a simulated handset
// the way the camera stack loads them.
#pragma once

#include <stdint.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camera_tuning/SensorInfo.h"
#include "camera_tuning/camera_tuning_types.h"
#include "sim/handset.h"

namespace camtest {

struct LibraryRow {
  std::string library;  // rawtune_gc5005sub
  uint32_t id;
  std::string sensor;  // gc5005submipiraw
  bool flicker;        // exports getFlickerParaFunc
};

// How a row appears in test listings and messages.
inline void PrintTo(const LibraryRow& row, std::ostream* os) { *os << row.library; }

// The rows of KV_CAMERA_TUNING_BUILT (compiled in).
const std::vector<LibraryRow>& builtLibraries();
const LibraryRow* findBuilt(const std::string& library);

// Handset path of a library for this build's pointer size.
std::string handsetPath(const std::string& library);

// Mangled names of the per-scenario accessors.
std::string aeAccessorSymbol(const std::string& sensor, int scenario);
std::string awbAccessorSymbol(const std::string& sensor, int scenario);

typedef const AE_NVRAM_T& (*AeAccessor)();
typedef const AWB_NVRAM_T& (*AwbAccessor)();

// A library opened from the handset, with its exports looked up.
struct Library {
  explicit Library(const LibraryRow& row);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Exports resolved (getFlickerParaFunc only when the library has one).
  bool ok() const { return handle != nullptr && defaultDataFunc != nullptr; }

  // The functions for the raw type.
  NSFeature::GetDefaultDataFn defaultData() const { return defaultDataFunc(0); }
  NSFeature::GetFlickerParaFn flickerPara() const {
    return flickerParaFunc ? flickerParaFunc(0) : nullptr;
  }
  // A record copied out (empty when refused).
  std::vector<uint8_t> record(int kind, uint32_t size) const;

  LibraryRow row;
  void* handle = nullptr;
  std::string error;
  NSFeature::GetDefaultDataFn (*defaultDataFunc)(int) = nullptr;
  NSFeature::GetFlickerParaFn (*flickerParaFunc)(int) = nullptr;
};

// One simulated handset started from the staged image for the process.
kv::sim::Handset* handset();

}  // namespace camtest
