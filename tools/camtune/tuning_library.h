// A camera tuning library loaded as the camera stack loads it: by its handset
// file name, the plain exports looked up and the raw-sensor functions taken.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "camera_tuning/camera_tuning_types.h"

namespace camtune {

using GetDefaultData = uint32_t (*)(CAMERA_DATA_TYPE_ENUM kind, void* buffer, unsigned int size);
using GetFlickerPara = uint32_t (*)(int mode, int binRatio, void* out);

// The size of the record a kind carries; 0 for the kinds that copy nothing.
uint32_t recordSize(int kind);

class TuningLibrary {
 public:
  // "rawtune_gc5005sub" (looked up in the handset's vendor library folder) or
  // a path containing '/'. Null with a message when it does not load.
  static std::unique_ptr<TuningLibrary> open(const std::string& name, std::string* error);
  ~TuningLibrary();

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  GetDefaultData defaultData() const { return defaultData_; }
  GetFlickerPara flickerPara() const { return flickerPara_; }  // null without the export

  // Serves a kind into a buffer of its record size (at least 1 byte); the
  // status and the bytes.
  uint32_t serve(int kind, std::vector<uint8_t>* bytes) const;
  // The sensor ID (second word of the 3A record), or 0 when it is not served.
  uint32_t sensorId() const;

 private:
  TuningLibrary() = default;
  std::string name_, path_;
  void* handle_ = nullptr;
  GetDefaultData defaultData_ = nullptr;
  GetFlickerPara flickerPara_ = nullptr;
};

// FNV-1a, 64-bit: a short fingerprint of served bytes.
uint64_t digest(const std::vector<uint8_t>& bytes);

// Library names ("rawtune_*") in the handset's vendor library folder.
std::vector<std::string> installedLibraries();

}  // namespace camtune
