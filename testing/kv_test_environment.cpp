/*
 * Unsets each name in kClearedVariables, then sets KV_ROOT to kNoHandsetRoot, overwriting any
 * value.
 */
#include "kv_test_environment.h"

#include <stdlib.h>

namespace kv::testing {

void resetEnvironment() {
  for (const char* name : kClearedVariables) unsetenv(name);
  setenv("KV_ROOT", kNoHandsetRoot, 1);
}

}  // namespace kv::testing
