// Composing a colour register set from the parameter record, and copying,
// comparing and dumping register sets.
#define LOG_TAG "PQ"
#include <log/log.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// The register set is 148 32-bit words, and the driver form is its first 139; the static_assert at
// the end pins both counts.
constexpr int kColorWords = sizeof(ColorRegisters) / 4;        // 148
constexpr int kDrvColorWords = sizeof(DISPLAY_COLOR_REG_T) / 4;  // 139

// Indices come unchecked from properties, the customisation table and the
// strength scaling; a row past the table is read as its last row.
uint32_t row(uint32_t index, uint32_t rows) { return std::min(index, rows - 1); }

// Converts element by element, so table entries of another type are cast into register words. The
// row lengths must match at compile time.
template <typename Dst, typename Src, size_t N>
void copyRow(Dst (&dst)[N], const Src (&src)[N]) {
  for (size_t i = 0; i < N; i++) dst[i] = static_cast<Dst>(src[i]);
}

template <typename Dst, typename Src, size_t R, size_t N>
void copyRows(Dst (&dst)[R][N], const Src (&src)[R][N]) {
  for (size_t r = 0; r < R; r++) copyRow(dst[r], src[r]);
}

}  // namespace

int PictureQuality::composeColorRegisters(void* out, const DISP_PQ_PARAM* param, const unsigned* ccorr,
                                          int target) {
  // The unsigned cast rejects a negative target along with anything above 1.
  if (static_cast<unsigned>(target) > 1 || out == nullptr || param == nullptr) return 0;
  const DISPLAY_PQ_T& t = m_pqindex;
  // The set is built locally and copied out whole, so `out` only needs room for one
  // ColorRegisters.
  ColorRegisters regs;
  // Each field takes one row of m_pqindex, chosen by a parameter whose index is clamped by row():
  // with 10 rows, index 50 reads row 9.
  regs.GLOBAL_SAT = static_cast<uint32_t>(t.GLOBAL_SAT[row(param->satGain, PQ_SAT_GAIN_ROWS)]);
  regs.CONTRAST = static_cast<uint32_t>(t.CONTRAST[row(param->contrast, PQ_SAT_GAIN_ROWS)]);
  regs.BRIGHTNESS = static_cast<uint32_t>(t.BRIGHTNESS[row(param->brightness, PQ_SAT_GAIN_ROWS)]);
  copyRow(regs.PARTIAL_Y, t.PARTIAL_Y[row(param->partialY, PQ_PARTIAL_Y_ROWS)]);
  copyRows(regs.PURP_TONE_S, t.PURP_TONE_S[row(param->satAdj[0], PQ_TONE_ROWS)]);
  copyRows(regs.SKIN_TONE_S, t.SKIN_TONE_S[row(param->satAdj[1], PQ_TONE_ROWS)]);
  copyRows(regs.GRASS_TONE_S, t.GRASS_TONE_S[row(param->satAdj[2], PQ_TONE_ROWS)]);
  copyRows(regs.SKY_TONE_S, t.SKY_TONE_S[row(param->satAdj[3], PQ_TONE_ROWS)]);
  copyRow(regs.PURP_TONE_H, t.PURP_TONE_H[row(param->hueAdj[0], PQ_TONE_ROWS)]);
  copyRow(regs.SKIN_TONE_H, t.SKIN_TONE_H[row(param->hueAdj[1], PQ_TONE_ROWS)]);
  copyRow(regs.GRASS_TONE_H, t.GRASS_TONE_H[row(param->hueAdj[2], PQ_TONE_ROWS)]);
  copyRow(regs.SKY_TONE_H, t.SKY_TONE_H[row(param->hueAdj[3], PQ_TONE_ROWS)]);
  // `ccorr` must point at nine words; a null pointer leaves the coefficients zero.
  if (ccorr) {
    memcpy(regs.CCORR_COEF, ccorr, sizeof regs.CCORR_COEF);
  } else {
    memset(regs.CCORR_COEF, 0, sizeof regs.CCORR_COEF);
  }
  memcpy(out, &regs, sizeof regs);
  return 1;
}

int PictureQuality::translateColorRegisters(void* dst, void* src) {
  memcpy(dst, src, sizeof(ColorRegisters));
  return 1;
}

// Only kinds 1 and 2 copy anything; then the driver-sized prefix of `src` is copied.
int PictureQuality::translateDrvRegisters(DISPLAY_COLOR_REG_T* dst, void* src, int kind) {
  if (kind != 1 && kind != 2) return 0;
  memcpy(dst, src, sizeof(DISPLAY_COLOR_REG_T));
  return 1;
}

void PictureQuality::translateToColorTuning(void* regs, void* buffer) {
  if (regs && buffer) memcpy(buffer, regs, sizeof(ColorRegisters));
}

void PictureQuality::translateFromColorTuning(void* regs, void* buffer) {
  if (regs && buffer) memcpy(regs, buffer, sizeof(ColorRegisters));
}

// Returns 1 when the sets differ and 0 when they are equal, not memcmp's ordering.
int PictureQuality::compareDrvColorRegisters(DISPLAY_COLOR_REG_T* a, void* regs) {
  return memcmp(a, regs, sizeof(DISPLAY_COLOR_REG_T)) != 0 ? 1 : 0;
}

int PictureQuality::compareDrvCCorrCoef(const uint32_t a[3][3], const uint32_t b[3][3]) {
  return memcmp(a, b, 9 * sizeof(uint32_t)) != 0 ? 1 : 0;
}

int PictureQuality::copyTuningField(void* dst, void* src, int length) {
  if (dst == nullptr || src == nullptr) return 0;
  memcpy(dst, src, static_cast<size_t>(length));
  return 1;
}

int PictureQuality::composeConfigColorRegisters(DISPLAY_COLOR_REG_T*, const DISP_PQ_PARAM*) { return 1; }

// Prints four values per snprintf while at least four are left, then two, then one; seven values
// give groups of 4, 2 and 1. It stops once fewer than two bytes are free, and the last byte is
// always forced to the terminator.
void PictureQuality::printIntArray(char* buffer, int size, const unsigned* values, int count) {
  if (buffer == nullptr || size <= 0) return;
  int used = 0;
  buffer[0] = '\0';
  int i = 0;
  while (i < count && size - used >= 2) {
    int left = count - i;
    int n;
    if (left >= 4) {
      n = snprintf(buffer + used, static_cast<size_t>(size - used), " %4d %4d %4d %4d", values[i],
                   values[i + 1], values[i + 2], values[i + 3]);
      i += 4;
    } else if (left >= 2) {
      n = snprintf(buffer + used, static_cast<size_t>(size - used), " %4d %4d", values[i], values[i + 1]);
      i += 2;
    } else {
      n = snprintf(buffer + used, static_cast<size_t>(size - used), " %4d", values[i]);
      i += 1;
    }
    if (n < 0) break;
    // snprintf reports the length it wanted, so `used` is clamped to size - 1. That keeps the next
    // write inside the buffer after a truncation.
    used = std::min(used + n, size - 1);
  }
  buffer[size - 1] = '\0';
}

namespace {

// The lines common to both dumps; `regs` has the ColorRegisters layout.
void dumpRegisterLines(const char* msg, const ColorRegisters& r, bool withCcorr) {
  char buf[512];
  ALOGD("[PQ_SERVICE] %s", msg);
  ALOGD("[PQ_SERVICE] ColorRegisters: Sat:%d, Con:%d, Bri: %d", r.GLOBAL_SAT, r.CONTRAST, r.BRIGHTNESS);
  PictureQuality::printIntArray(buf, sizeof buf, r.PARTIAL_Y, PQ_PARTIAL_Y_SIZE);
  ALOGD("[PQ_SERVICE] PARTIAL_Y:%s", buf);
  for (int i = 0; i < PQ_SAT_POINTS; i++) {
    PictureQuality::printIntArray(buf, sizeof buf, r.PURP_TONE_S[i], PURP_TONE_SIZE);
    ALOGD("[PQ_SERVICE] PURP_TONE_S[%d]:%s", i, buf);
    PictureQuality::printIntArray(buf, sizeof buf, r.SKIN_TONE_S[i], SKIN_TONE_SIZE);
    ALOGD("[PQ_SERVICE] SKIN_TONE_S[%d]:%s", i, buf);
    PictureQuality::printIntArray(buf, sizeof buf, r.GRASS_TONE_S[i], GRASS_TONE_SIZE);
    ALOGD("[PQ_SERVICE] GRASS_TONE_S[%d]:%s", i, buf);
    PictureQuality::printIntArray(buf, sizeof buf, r.SKY_TONE_S[i], SKY_TONE_SIZE);
    ALOGD("[PQ_SERVICE] SKY_TONE_S[%d]:%s", i, buf);
  }
  PictureQuality::printIntArray(buf, sizeof buf, r.PURP_TONE_H, PURP_TONE_SIZE);
  ALOGD("[PQ_SERVICE] PURP_TONE_H:%s", buf);
  PictureQuality::printIntArray(buf, sizeof buf, r.SKIN_TONE_H, SKIN_TONE_SIZE);
  ALOGD("[PQ_SERVICE] SKIN_TONE_H:%s", buf);
  PictureQuality::printIntArray(buf, sizeof buf, r.GRASS_TONE_H, GRASS_TONE_SIZE);
  ALOGD("[PQ_SERVICE] GRASS_TONE_H:%s", buf);
  PictureQuality::printIntArray(buf, sizeof buf, r.SKY_TONE_H, SKY_TONE_SIZE);
  ALOGD("[PQ_SERVICE] SKY_TONE_H:%s", buf);
  if (withCcorr) {
    PictureQuality::printIntArray(buf, sizeof buf, &r.CCORR_COEF[0][0], 9);
    ALOGD("[PQ_SERVICE] CCORR_COEF:%s", buf);
  }
}

}  // namespace

void PictureQuality::dumpColorRegisters(const char* msg, void* regs) {
  // A dump happens when either the blue-light debug bit 0x01 or the general bit 0x04 is set.
  if (!(m_blDebugLevel & 0x01) && !(m_debugLevel & 0x04)) return;
  ColorRegisters r;
  memcpy(&r, regs, sizeof r);
  dumpRegisterLines(msg, r, true);
}

// The driver form is shorter, so the local set is zeroed first and the words past the driver's 139
// read as zero. The ccorr line is left out.
void PictureQuality::dumpDrvColorRegisters(const char* msg, const DISPLAY_COLOR_REG_T* regs) {
  if (!(m_debugLevel & 0x40)) return;
  ColorRegisters r;
  memset(&r, 0, sizeof r);
  memcpy(&r, regs, sizeof *regs);
  dumpRegisterLines(msg, r, false);
}

static_assert(kColorWords == 148 && kDrvColorWords == 139, "register set sizes");

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
