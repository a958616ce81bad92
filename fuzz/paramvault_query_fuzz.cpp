// Fuzz target of libparamvault-vnd: category paths and value texts against the
// shipped tuning set, loaded once per process from the handset's vendor folder.
// Input: a category path, one NUL byte, a value text (no NUL: no value text).
// The path is normalised and queried for every shipped audio type; the value
// text goes text -> native -> text for every data type.
#include <dirent.h>
#include <stdint.h>

#include <fstream>
#include <iterator>
#include <string>

#include "paramvault_fuzz_support.h"

namespace {

// The shipped set, written into the handset and loaded once.
struct Shipped {
  AppHandle app;
  Shipped() {
    kv::sim::Handset* h = pvfuzz::handset();
    DIR* d = opendir(KV_PARAMVAULT_XML_SET);
    if (d == nullptr) abort();
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
      std::ifstream in(std::string(KV_PARAMVAULT_XML_SET) + "/" + name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!h->writeFile(pvfuzz::kVendorDir + name, bytes)) abort();
    }
    closedir(d);
    pvfuzz::loadVendorDir(&app);
    if (appHandleGetNumOfAudioType(&app) == 0) abort();
  }
  ~Shipped() { appHandleUninit(&app); }
};

Shipped& shipped() {
  static Shipped s;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AppHandle* app = &shipped().app;
  pvfuzz::Split in = pvfuzz::splitAtNul(data, size);
  for (size_t i = 0; i < appHandleGetNumOfAudioType(app); i++) {
    AudioType* t = appHandleGetAudioTypeByIndex(app, i);
    if (t != nullptr) pvfuzz::queryPaths(t, {in.head});
  }
  for (int type = TYPE_UNKNOWN; type <= TYPE_FIELD + 1; type++) pvfuzz::roundTripValue(type, in.tail);
  return 0;
}
