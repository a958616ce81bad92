/*
 * Loads a camera tuning library with the dynamic linker and serves its data kinds into sized
 * buffers. open finds the library by bare name in the vendor library folder or by path, resolves
 * getDefaultDataFunc (required) and getFlickerParaFunc (optional), and calls each with sensor type
 * 0 to get the function pointers kept on the object. serve, and sensorId on top of it, call
 * through that pointer, which stays usable until the destructor closes the library.
 * installedLibraries lists the bare names open accepts.
 */
#include "tuning_library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <string.h>

#include <algorithm>

#include "kv/path.h"

namespace camtune {

namespace {

// The folder follows the pointer size of this build, so a 64-bit tool reads lib64.
constexpr const char* kLibDir = sizeof(void*) == 8 ? "/vendor/lib64/" : "/vendor/lib/";

using GetDefaultDataFunc = GetDefaultData (*)(int sensorType);
using GetFlickerParaFunc = GetFlickerPara (*)(int sensorType);

}  // namespace

// Kinds not listed here give 0, which serve turns into an empty result.
uint32_t recordSize(int kind) {
  switch (kind) {
    case CAMERA_DATA_ISP_IMAGE: return kIspImageSize;
    case CAMERA_DATA_3A_RECORD: return sizeof(CAMERA_3A_RECORD_T);
    case CAMERA_DATA_SHADING_IMAGE: return kShadingImageSize;
    case CAMERA_DATA_AE_EXPOSURE_TABLES: return sizeof(AE_EXPOSURE_TABLES_T);
    case CAMERA_DATA_LENS_IMAGE: return kLensImageSize;
    case CAMERA_DATA_FEATURE_IMAGE: return kFeatureImageSize;
    default: return 0;
  }
}

std::unique_ptr<TuningLibrary> TuningLibrary::open(const std::string& name, std::string* error) {
  std::unique_ptr<TuningLibrary> lib(new TuningLibrary);
  lib->name_ = name;
  // A path is loaded as given, while name_ becomes the file name without its folder and a trailing
  // ".so": "/data/x/rawtune_a.so" gives "rawtune_a".
  if (name.find('/') != std::string::npos) {
    lib->path_ = name;
    size_t slash = name.rfind('/');
    lib->name_ = name.substr(slash + 1);
    if (lib->name_.size() > 3 && lib->name_.compare(lib->name_.size() - 3, 3, ".so") == 0)
      lib->name_.resize(lib->name_.size() - 3);
    lib->handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  } else {
    lib->path_ = kLibDir + name + ".so";
    lib->handle_ = kv_dlopen(lib->path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // dlerror may return null; the message then ends in "cannot load".
  if (!lib->handle_) {
    const char* why = dlerror();
    *error = lib->path_ + ": " + (why ? why : "cannot load");
    return nullptr;
  }
  auto defaultFunc = reinterpret_cast<GetDefaultDataFunc>(dlsym(lib->handle_, "getDefaultDataFunc"));
  // Returning here frees lib, whose destructor closes the handle opened above.
  if (!defaultFunc) {
    *error = lib->path_ + ": no getDefaultDataFunc";
    return nullptr;
  }
  lib->defaultData_ = defaultFunc(0);
  auto flickerFunc = reinterpret_cast<GetFlickerParaFunc>(dlsym(lib->handle_, "getFlickerParaFunc"));
  // A library without the flicker export still opens; flickerPara_ then stays null and callers
  // must check it.
  if (flickerFunc) lib->flickerPara_ = flickerFunc(0);
  return lib;
}

TuningLibrary::~TuningLibrary() {
  if (handle_) dlclose(handle_);
}

uint32_t TuningLibrary::serve(int kind, std::vector<uint8_t>* bytes) const {
  const uint32_t size = recordSize(kind);
  // At least 1 byte, so the library is handed a real buffer even for kinds whose record size is 0.
  std::vector<uint8_t> buffer(std::max<uint32_t>(size, 1));
  // The minimum buffer of kinds 3 and 9 is larger than what they copy (nothing).
  if (kind == CAMERA_DATA_STAT_CONFIG) buffer.resize(225288);
  if (kind == CAMERA_DATA_FEATURE_TABLE) buffer.resize(kFeatureImageSize);
  uint32_t status = defaultData_(static_cast<CAMERA_DATA_TYPE_ENUM>(kind), buffer.data(),
                                 static_cast<unsigned int>(buffer.size()));
  // Only status 0 keeps bytes, trimmed to the record size; any failure, or a kind of size 0,
  // leaves bytes empty.
  buffer.resize(status == 0 ? size : 0);
  *bytes = std::move(buffer);
  return status;
}

uint32_t TuningLibrary::sensorId() const {
  std::vector<uint8_t> record;
  // A record under 8 bytes has no second word, so 0 is returned as for a failed serve.
  if (serve(CAMERA_DATA_3A_RECORD, &record) != 0 || record.size() < 8) return 0;
  uint32_t id;
  // memcpy reads the word whatever the buffer's alignment, in host byte order.
  memcpy(&id, record.data() + 4, 4);
  return id;
}

uint64_t digest(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::vector<std::string> installedLibraries() {
  std::vector<std::string> names;
  // A missing folder gives an empty list rather than an error.
  DIR* dir = kv_opendir(kLibDir);
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string file = e->d_name;
    // Only "rawtune_*.so" files count; the ".so" is cut so each name can go straight to open.
    if (file.rfind("rawtune_", 0) == 0 && file.size() > 3 &&
        file.compare(file.size() - 3, 3, ".so") == 0)
      names.push_back(file.substr(0, file.size() - 3));
  }
  closedir(dir);
  // readdir's order is unspecified; sorting gives a stable listing.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace camtune
