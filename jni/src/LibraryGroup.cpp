#include "LibraryGroup.h"

#include <android/log.h>
#include <dlfcn.h>

#include <memory>

namespace android {
namespace {

struct DlClose {
  void operator()(void* handle) const noexcept { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, DlClose>;

const char* lastDlError() noexcept {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

}  // namespace

void loadLibraryGroup(const char* library, const char* tag, const EntryPoint* table,
                      std::size_t count, void** slots) noexcept {
  LibraryHandle handle(dlopen(library, RTLD_NOW));
  if (!handle) {
    __android_log_print(ANDROID_LOG_ERROR, tag, "Can't load library: %s", lastDlError());
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    dlerror();  // clear an earlier error, so that the message is this lookup's
    void* symbol = dlsym(handle.get(), table[i].symbol);
    if (!symbol) {
      __android_log_print(ANDROID_LOG_ERROR, tag, "%s error: %s", table[i].label, lastDlError());
      for (std::size_t j = 0; j < i; ++j) slots[j] = nullptr;
      return;  // the handle closes the library
    }
    slots[i] = symbol;
  }
  // The entry points stay in use for the life of the process.
  static_cast<void>(handle.release());
}

}  // namespace android
