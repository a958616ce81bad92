// The picture-quality service's debug command language. Input: the options,
// one per line (at most 64).
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "DebugCommands.h"
#include "pq_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> options;
  std::string current;
  for (size_t i = 0; i < size && options.size() < 64; i++) {
    if (data[i] == '\n') {
      options.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() && options.size() < 64) options.push_back(current);
  auto& pq = pqFuzzService();
  std::string reply = vendor::korvalen::hardware::pq::V2_2::implementation::runDebugCommands(pq, options);
  // Every option is answered: a message, an error line, or an unknown option.
  if (!options.empty() && reply.empty()) __builtin_trap();
  return 0;
}
