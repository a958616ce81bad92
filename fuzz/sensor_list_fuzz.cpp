// Arbitrary bytes as the kernel's "/dev/sensorlist" chip table. The first
// byte picks the customisation library's table (or no library); the rest is
// the device's content. The list is read after the library is unloaded, so a
// record still pointing into it would fault.
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "SensorList.h"
#include "handset_fuzz_support.h"
#include "sensorlist_cust_tables.h"

namespace {

// Null: no library; "": its default table.
const char* const kTables[] = {nullptr, "", SENSORLIST_CUST_TABLE_ONE, SENSORLIST_CUST_TABLE_DUP,
                               SENSORLIST_CUST_TABLE_EMPTY};

const int kDefaultHandles[] = {1, 5, 6, 8, 23};

bool isDefaultHandle(int handle) {
  for (int h : kDefaultHandles)
    if (h == handle) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHandset();
  if (size == 0) return 0;
  const char* table = kTables[data[0] % (sizeof kTables / sizeof kTables[0])];
  writeHandsetFile("/dev/sensorlist", data + 1, size - 1);

  void* library = nullptr;
  if (table) {
    setenv(SENSORLIST_CUST_TABLE_ENV, table, 1);
    // Loaded by path first, so the module's load by name finds it.
    library = dlopen(KV_SENSORLIST_CUST_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library) __builtin_trap();
  }
  SensorList* list = SensorList::getInstance();
  if (library) dlclose(library);
  unsetenv(SENSORLIST_CUST_TABLE_ENV);

  const sensor_t* sensors = nullptr;
  size_t count = list->getSensorList(&sensors);
  // The table can only remove entries or swap in a chip's record.
  if (count > 5) __builtin_trap();
  size_t text = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!isDefaultHandle(sensors[i].handle) || !sensors[i].name || !sensors[i].vendor)
      __builtin_trap();
    text += strlen(sensors[i].name) + strlen(sensors[i].vendor);
    if (sensors[i].stringType) text += strlen(sensors[i].stringType);
  }
  // Only a loaded, non-empty table lets the gyroscope slot decide.
  if (!list->hwGyroSupported() && (!table || strcmp(table, SENSORLIST_CUST_TABLE_EMPTY) == 0))
    __builtin_trap();
  SensorList::destroyInstance();
  removeHandsetFile("/dev/sensorlist");
  if (count != 0 && text == 0) __builtin_trap();  // names are never empty
  return 0;
}
