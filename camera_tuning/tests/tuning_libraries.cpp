/*
 * Turns the compiled-in list of built libraries into rows, builds the mangled names of the
 * per-scenario AE and AWB accessors, and opens libraries from one simulated handset shared by the
 * whole process. A Library needs handset() to have succeeded, then loads its file with kv_dlopen
 * and resolves getDefaultDataFunc and getFlickerParaFunc. record() calls through
 * getDefaultDataFunc(0), so callers check ok() first.
 */
#include "tuning_libraries.h"

#include <dlfcn.h>
#include <kv/path.h>

#include <cstdlib>
#include <sstream>

#ifndef KV_CAMERA_TUNING_BUILT
#error "the tests are built with the library rows of the build"
#endif

namespace camtest {

namespace {

std::vector<LibraryRow> parseRows() {
  std::vector<LibraryRow> rows;
  std::stringstream all(KV_CAMERA_TUNING_BUILT);
  std::string text;
  // Rows are comma-separated, each library|id|sensor|flicker; empty rows are skipped, and missing
  // fields stay empty, so a missing id parses as 0.
  while (std::getline(all, text, ',')) {
    if (text.empty()) continue;
    std::stringstream fields(text);
    std::string library, id, sensor, flicker;
    std::getline(fields, library, '|');
    std::getline(fields, id, '|');
    std::getline(fields, sensor, '|');
    std::getline(fields, flicker, '|');
    // Base 0 accepts a decimal or 0x hex id; flicker is true only for exactly "1", so
    // libA|0x10|sensorA|1 gives id 16 and flicker true.
    rows.push_back({library, static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0)), sensor,
                    flicker == "1"});
  }
  return rows;
}

std::string accessorSymbol(const std::string& prefix, const std::string& sensor, int scenario,
                           const std::string& record) {
  // Prefix getAENVRAM_, sensor abc and scenario 2 give
  // _Z14getAENVRAM_abcIL14CAM_SCENARIO_T2EERK10AE_NVRAM_Tv: name length, name, scenario as
  // template argument, const-reference return type, no parameters.
  const std::string name = prefix + sensor;
  return "_Z" + std::to_string(name.size()) + name + "IL14CAM_SCENARIO_T" +
         std::to_string(scenario) + "EERK" + std::to_string(record.size()) + record + "v";
}

}  // namespace

const std::vector<LibraryRow>& builtLibraries() {
  // Parsed once, on first use; the vector never changes afterwards, so pointers from findBuilt
  // stay valid.
  static const std::vector<LibraryRow> rows = parseRows();
  return rows;
}

const LibraryRow* findBuilt(const std::string& library) {
  for (const LibraryRow& row : builtLibraries()) {
    if (row.library == library) return &row;
  }
  return nullptr;
}

std::string handsetPath(const std::string& library) {
  return std::string(sizeof(void*) == 8 ? "/vendor/lib64/" : "/vendor/lib/") + library + ".so";
}

std::string aeAccessorSymbol(const std::string& sensor, int scenario) {
  return accessorSymbol("getAENVRAM_", sensor, scenario, "AE_NVRAM_T");
}

std::string awbAccessorSymbol(const std::string& sensor, int scenario) {
  return accessorSymbol("getAWBNVRAM_", sensor, scenario, "AWB_NVRAM_T");
}

kv::sim::Handset* handset() {
  // Created once; a failed create is printed and leaves null for the rest of the process, with no
  // retry.
  static std::unique_ptr<kv::sim::Handset> h = [] {
    std::string err;
    auto created = kv::sim::Handset::create(kv::sim::HandsetOptions{}, &err);
    if (!created) fprintf(stderr, "handset: %s\n", err.c_str());
    return created;
  }();
  return h.get();
}

Library::Library(const LibraryRow& r) : row(r) {
  if (handset() == nullptr) {
    error = "no handset";
    return;
  }
  // RTLD_NOW resolves every symbol at load, so an unresolved import fails here, not at a later
  // call.
  handle = kv_dlopen(handsetPath(row.library).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* e = dlerror();
    error = e ? e : "dlopen failed";
    return;
  }
  defaultDataFunc =
      reinterpret_cast<NSFeature::GetDefaultDataFn (*)(int)>(dlsym(handle, "getDefaultDataFunc"));
  // A missing getFlickerParaFunc stays null and is not an error; only a missing getDefaultDataFunc
  // sets one.
  flickerParaFunc =
      reinterpret_cast<NSFeature::GetFlickerParaFn (*)(int)>(dlsym(handle, "getFlickerParaFunc"));
  if (defaultDataFunc == nullptr) error = "no getDefaultDataFunc";
}

Library::~Library() {
  if (handle != nullptr) dlclose(handle);
}

std::vector<uint8_t> Library::record(int kind, uint32_t size) const {
  std::vector<uint8_t> buffer(size);
  // Any nonzero result clears the buffer, so a refusal is an empty vector, never a partly filled
  // one.
  if (defaultData()(static_cast<CAMERA_DATA_TYPE_ENUM>(kind), buffer.data(), size) != 0) {
    buffer.clear();
  }
  return buffer;
}

}  // namespace camtest
