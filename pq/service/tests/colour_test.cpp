// Colour correction with the client matrix and RGB gains, gamma tables as the
// driver takes them, and blue light, as they reach the simulated display.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "pq_fixture.h"

namespace pqtest {
namespace {

using android::hardware::hidl_array;
using Coef = std::array<std::array<uint32_t, 3>, 3>;

std::string text(const Coef& c) {
  std::string out;
  for (const auto& row : c) out += "[" + std::to_string(row[0]) + " " + std::to_string(row[1]) + " " +
                                   std::to_string(row[2]) + "]";
  return out;
}

class Colour : public PQService {
 protected:
  Coef coefficients() {
    Coef c;
    auto state = display_->state();
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 3; k++) c[r][k] = state.ccorr.coef[r][k];
    return c;
  }
  // Waits until the display holds `expected`; false (and the last seen in
  // *seen) when it does not within the time.
  bool waitForCoefficients(const Coef& expected, Coef* seen) {
    auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      *seen = coefficients();
      if (*seen == expected) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(2ms);
    }
  }
  Result setMatrix(const int32_t (&m)[3][3]) {
    hidl_array<int32_t, 3, 3> matrix;
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) matrix[r][c] = m[r][c];
    return pq_->setColorMatrix3x3(matrix, 0);
  }
};

// The vivid mode's coefficient table, signed: {{1160, -100, -36},
// {-60, 1140, -56}, {-30, -110, 1164}}; the display takes 12-bit two's
// complement (-100 is 3996).
TEST_F(Colour, ClientMatrixAndGainsComposeWithTheTable) {
  startService();
  ASSERT_EQ(Result::OK, pq_->setPQMode(1, 0));
  const int32_t kI = 1024;
  struct Case {
    const char* name;
    int32_t matrix[3][3];
    uint32_t gain[3];
    Coef expected;
  } cases[] = {
      {"the table alone", {{kI, 0, 0}, {0, kI, 0}, {0, 0, kI}}, {1024, 1024, 1024},
       {{{1160, 3996, 4060}, {4036, 1140, 4040}, {4066, 3986, 1164}}}},
      // -60 * 511 / 1024 = -29.94: towards zero, -29 (4067), not -30.
      {"a matrix truncates towards zero", {{511, 0, 0}, {0, kI, 0}, {0, 0, kI}}, {1024, 1024, 1024},
       {{{578, 3996, 4060}, {4067, 1140, 4040}, {4082, 3986, 1164}}}},
      {"a matrix mixes columns", {{kI, 0, 0}, {0, kI, 0}, {kI, 0, kI}}, {1024, 1024, 1024},
       {{{1124, 3996, 4060}, {3980, 1140, 4040}, {1134, 3986, 1164}}}},
      {"results beyond the register range clip", {{-4096, 0, 0}, {0, 4096, 0}, {0, 0, kI}}, {1024, 1024, 1024},
       {{{2048, 3696, 4060}, {240, 2047, 4040}, {120, 3656, 1164}}}},
      {"a matrix near the int limits clips instead of wrapping",
       {{2147483647, 0, 0}, {0, kI, 0}, {0, 0, kI}}, {1024, 1024, 1024},
       {{{2047, 3996, 4060}, {2048, 1140, 4040}, {2048, 3986, 1164}}}},
      {"gains scale the diagonal", {{kI, 0, 0}, {0, kI, 0}, {0, 0, kI}}, {512, 1024, 2048},
       {{{580, 3996, 4060}, {4036, 1140, 4040}, {4066, 3986, 2047}}}},
      // -1160 * 1000 / 1024 = -1132.8: the gain keeps the sign (-1132, 2964).
      {"a gain keeps a negative diagonal negative", {{-kI, 0, 0}, {0, kI, 0}, {0, 0, kI}}, {1000, 1024, 1024},
       {{{2964, 3996, 4060}, {60, 1140, 4040}, {30, 3986, 1164}}}},
      {"unity again gives the table", {{kI, 0, 0}, {0, kI, 0}, {0, 0, kI}}, {1024, 1024, 1024},
       {{{1160, 3996, 4060}, {4036, 1140, 4040}, {4066, 3986, 1164}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Result::OK, setMatrix(c.matrix));
    ASSERT_EQ(Result::OK, pq_->setRGBGain(c.gain[0], c.gain[1], c.gain[2], 0));
    Coef seen;
    EXPECT_TRUE(waitForCoefficients(c.expected, &seen)) << "display holds " << text(seen);
  }
}

// Word 2k packs entry 2k of the three channels, word 2k+1 the distances to
// entry 2k+1, R << 20 | G << 10 | B.
TEST_F(Colour, GammaTablesArePackedForTheDriver) {
  startService();
  uint64_t writes = display_->count(DISP_IOCTL_SET_GAMMA_TABLE);
  ASSERT_EQ(Result::OK, pq_->setGammaIndex(3, 0));
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_GAMMA_TABLE, writes + 1, 10s));
  void* lib = dlopen(handset_->hostPath("/vendor/" KV_LIBDIR "/libpqcustom.so").c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto* tables = static_cast<const uint16_t(*)[3][DISP_GAMMA_LUT_SIZE]>(dlsym(lib, "cust_gamma"));
  ASSERT_NE(tables, nullptr);
  const auto& t = tables[3];
  const DISP_GAMMA_LUT_T lut = display_->state().gamma;
  EXPECT_EQ(0, lut.hw_id);
  for (int k : {0, 1, 64, 200, 255}) {
    SCOPED_TRACE(k);
    auto d = [&](int ch) { return static_cast<uint32_t>(std::abs(t[ch][2 * k + 1] - t[ch][2 * k])); };
    EXPECT_EQ(lut.lut[2 * k], static_cast<uint32_t>(t[0][2 * k]) << 20 | static_cast<uint32_t>(t[1][2 * k]) << 10 |
                                  t[2][2 * k]);
    EXPECT_EQ(lut.lut[2 * k + 1], d(0) << 20 | d(1) << 10 | d(2));
  }
  dlclose(lib);
}

// Blue light at strength 255 halves the blue row (the engine's maximum
// reduction is 50 %); the property keeps what the client asked for.
TEST_F(Colour, BlueLightReducesTheBlueRow) {
  startService();
  const Coef identity = {{{1024, 0, 0}, {0, 1024, 0}, {0, 0, 1024}}};
  Coef seen;
  ASSERT_TRUE(waitForCoefficients(identity, &seen)) << text(seen);
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(300, 0));
  EXPECT_EQ("300", property("persist.vendor.sys.pq.bluelight.strength"));
  pq_->getBlueLightStrength([](Result r, int32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(300, v);
  });
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(true, 0));
  EXPECT_TRUE(waitForCoefficients({{{1024, 0, 0}, {0, 1024, 0}, {0, 0, 512}}}, &seen)) << text(seen);
  ASSERT_EQ(Result::OK, pq_->setBlueLightStrength(51, 0));  // 10 % less blue
  EXPECT_TRUE(waitForCoefficients({{{1024, 0, 0}, {0, 1024, 0}, {0, 0, 921}}}, &seen)) << text(seen);
  ASSERT_EQ(Result::OK, pq_->enableBlueLight(false, 0));
  EXPECT_TRUE(waitForCoefficients(identity, &seen)) << text(seen);
}

}  // namespace
}  // namespace pqtest
