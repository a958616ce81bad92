// CustParameters: opens the customisation library libpqcustom once, when this
// library is loaded, and hands out the addresses of its data tables.
#define LOG_TAG "PQCust"

#include <dlfcn.h>
#include <kv/path.h>
#include <link.h>
#include <log/log.h>
#include <stdint.h>

#include "pqalgo/PQAlgo.h"

namespace {

// The handset keeps the library in the vendor library folder of the process's ABI.
const char* customisationLibraryPath() {
  return sizeof(void*) == 8 ? "/vendor/lib64/libpqcustom.so" : "/vendor/lib/libpqcustom.so";
}

void* libraryHandle() {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(CustParameters::mPQCust.mLibHandle));
}

}  // namespace

CustParameters CustParameters::mPQCust;

CustParameters::CustParameters() : mLibHandle(0) {
  const char* path = customisationLibraryPath();
  void* handle = kv_dlopen(path, RTLD_NOW);
  if (handle == nullptr) {
    const char* why = dlerror();
    ALOGW("%s is not available: %s", path, why ? why : "path too long");
    return;
  }
  // Never closed: the service keeps pointers into the tables for its lifetime.
  mLibHandle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
  ALOGI("%s loaded", path);
}

void* CustParameters::getSymbol(const char* name) {
  if (name == nullptr || mPQCust.mLibHandle == 0) return nullptr;
  void* address = dlsym(libraryHandle(), name);
  if (address == nullptr) return nullptr;
  // dlsym also searches the library's dependencies (the C library): only a
  // table of libpqcustom itself is an answer.
  struct link_map* map = nullptr;
  Dl_info info;
  if (dlinfo(libraryHandle(), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
      dladdr(address, &info) == 0 || info.dli_fname != map->l_name) {
    return nullptr;
  }
  return address;
}
