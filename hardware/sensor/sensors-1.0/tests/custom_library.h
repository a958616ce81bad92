// The sensor list customisation library of the build, loaded by path so that
// the module's load by name finds it.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include "sensorlist_cust_tables.h"

// The customisation library is present while one of these lives: loading it
// by path first makes the module's load by name find it.
class CustomLibrary {
 public:
  explicit CustomLibrary(const char* table) {
    if (table) setenv(SENSORLIST_CUST_TABLE_ENV, table, 1);
    else unsetenv(SENSORLIST_CUST_TABLE_ENV);
    handle_ = dlopen(KV_SENSORLIST_CUST_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  }
  ~CustomLibrary() {
    if (handle_) dlclose(handle_);
    unsetenv(SENSORLIST_CUST_TABLE_ENV);
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_;
};
