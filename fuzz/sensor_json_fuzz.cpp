// Arbitrary bytes as a calibration file: the JSON reader over them directly
// (a parsed compound is written out and must read back the same), then
// every calibration value set read through SensorSaved from that file.
#include <stddef.h>
#include <stdint.h>

#include "JSONObject.h"
#include "SensorSaved.h"
#include "handset_fuzz_support.h"

using android::AString;
using android::JSONCompound;
using android::JSONValue;
using android::sp;

namespace {

// The input is one file; every value set the drivers keep (key, count, kind)
// is read from it.
constexpr char kFile[] = "fuzz.json";
struct ValueSet {
  const char* key;
  size_t count;
  bool floats;
};
const ValueSet kValueSets[] = {
    {"acc_bias", 3, true},   {"acc_cali", 3, false},  {"mag_bias", 3, true},
    {"mag_cali", 6, false},  {"gyro_bias", 3, true},  {"gyro_cali", 3, false},
    {"gyro_temp", 6, false}, {"als_cali", 1, false},  {"ps_cali", 2, false},
};

void checkParser(const char* text, size_t size) {
  JSONValue value;
  ssize_t used = JSONValue::Parse(text, size, &value);
  if (used != android::kJSONMalformed && (used < 1 || static_cast<size_t>(used) > size))
    __builtin_trap();
  (void)value.toString(0, true);

  sp<JSONCompound> parsed = JSONCompound::Parse(text, size);
  if (parsed == nullptr) return;
  // What the writer makes of a compound reads back as the same compound.
  AString written = parsed->toString(0, false);
  sp<JSONCompound> again = JSONCompound::Parse(written.c_str(), written.size());
  if (again == nullptr || again->isObject() != parsed->isObject()) __builtin_trap();
  AString rewritten = again->toString(0, false);
  if (!(rewritten == written)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkParser(reinterpret_cast<const char*>(data), size);

  SensorSaved store;
  const std::string path = std::string(store.directory()) + "/" + kFile;
  writeHandsetFile(path, data, size);
  for (const ValueSet& set : kValueSets) {
    int32_t words[6];
    float values[6];
    if (set.floats) (void)store.getCalibrationFloat(kFile, set.key, values, set.count);
    else (void)store.getCalibrationInt32(kFile, set.key, words, set.count);
  }
  removeHandsetFile(path);
  return 0;
}
