// Arbitrary bytes as the magnetometer library's calibration file: the library
// starts from it, then corrects and grades a fixed turn of samples. A file it
// refuses leaves the defaults (accuracy 0 until a fit); every result keeps an
// accuracy of 0 to 3 and finite values.
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "handset_fuzz_support.h"
#include "magcal_state.h"

namespace {

int64_t gNowMs = 0;
// Every reading 20 ms after the previous one, whatever the machine does.
int64_t fakeClockMs() { return gNowMs += 20; }

constexpr char kTempFile[] = MAGCAL_CAL_FILE ".tmp";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHandset();
  magcal_reset_state();
  gNowMs = 1000000;
  magcal_clock_ms = fakeClockMs;
  writeHandsetFile(MAGCAL_CAL_FILE, data, size);

  LibInitParams params{1, 0x4d, 1};
  if (MAG_LIB_API_INTERFACE.initLib(&params) != 0) __builtin_trap();
  // Only a whole record can have been loaded.
  if (size != MAGCAL_CAL_FILE_SIZE && lastStatus != 0) __builtin_trap();

  // A slow turn around two axes with a field of about 50 µT.
  for (int k = 0; k < 48; ++k) {
    const double a = k * 0.7, b = k * 0.3;
    libSensorData in{};
    in.timestamp = 1000000000LL + k * 20000000LL;
    in.x = static_cast<float>(50.0 * cos(a) * cos(b) + 10.0);
    in.y = static_cast<float>(50.0 * sin(a) * cos(b) - 20.0);
    in.z = static_cast<float>(50.0 * sin(b) + 5.0);
    in.status = 3;
    sensorData out{};
    MAG_LIB_API_INTERFACE.doCaliApi(&in, &out);
    if (out.status < 0 || out.status > 3) __builtin_trap();
    for (int i = 0; i < 3; ++i)
      if (!isfinite(out.data[i])) __builtin_trap();
  }

  removeHandsetFile(MAGCAL_CAL_FILE);
  removeHandsetFile(kTempFile);
  magcal_reset_state();
  return 0;
}
