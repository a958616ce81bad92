// Colour-correction coefficients: the table by index, the client colour matrix
// and RGB gains, the 12-bit two's-complement forms, and their write.
#define LOG_TAG "PQ"
#include <kv/devsim.h>
#include <log/log.h>
#include <string.h>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// 1024 is unit gain, since the matrix and gain steps divide by 1024.
void identity(uint32_t coef[3][3]) {
  memset(coef, 0, 9 * sizeof(uint32_t));
  for (int i = 0; i < 3; i++) coef[i][i] = 1024;
}

}  // namespace

int PictureQuality::getCCorrCoefByIndex(int index, uint32_t coef[3][3]) {
  // The unsigned cast sends negative indices above 3 too, so only 0..3 are kept and anything else
  // becomes 0.
  if (static_cast<unsigned>(index) > 3) {
    ALOGE("ccorr table index [%d] is out of bound, set it to zero", index);
    index = 0;
  }
  ALOGD("ccorr table index=%d", index);
  // Debug mode replaces the table with one pass-through channel chosen by mode and scenario.
  if (m_ccorrDebug) {
    memset(coef, 0, 9 * sizeof(uint32_t));
    int s;
    switch (m_PQScenario) {
      case 1:
      case 4:
        s = 1;
        break;
      case 2:
        s = 0;
        break;
      default:
        s = 2;
        break;
    }
    // The double modulo keeps k in 0..2 for negative modes. Scenario 2 (s 0) with mode 4 gives k
    // 1. Mode -1 with s 0 gives (-1 + 3) % 3 = 2.
    int k = ((m_PQMode + s) % 3 + 3) % 3;
    coef[k][k] = 1024;
    return 1;
  }
  int64_t sum = 0;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      coef[r][c] = static_cast<uint32_t>(m_pqindex.CCORR_COEF[index][r][c]);
      sum += m_pqindex.CCORR_COEF[index][r][c];
    }
  }
  // A table whose entries sum to zero is replaced by identity rather than written as is.
  if (sum == 0) {
    identity(coef);
    ALOGD("ccorr coef all zero, prot on");
  }
  return 1;
}

int PictureQuality::copyCCorrCoef(uint32_t dst[3][3], const uint32_t src[3][3]) {
  memcpy(dst, src, 9 * sizeof(uint32_t));
  return 1;
}

// Returns 1 only when the ioctl returns 0; the coefficients are dumped whether or not the write
// succeeded.
int PictureQuality::configCCorrCoef(int fd, const uint32_t coef[3][3]) {
  DISP_CCORR_COEF_T record;
  record.hw_id = 0;
  memcpy(record.coef, coef, sizeof record.coef);
  int ret = kv_dev_ioctl(fd, DISP_IOCTL_SET_CCORR_COEF, &record);
  if (ret == -1) ALOGE("ccorr ioctl fail");
  dumpCCORRRegisters("CONFIG ccorr_coef:", coef);
  return ret == 0 ? 1 : 0;
}

// The results of both calls are dropped and 0 is always returned.
int PictureQuality::configCCorrCoefByIndex(int index, int fd) {
  uint32_t coef[3][3];
  getCCorrCoefByIndex(index, coef);
  configCCorrCoef(fd, coef);
  return 0;
}

void PictureQuality::dumpCCORRRegisters(const char* title, const uint32_t coef[3][3]) {
  if (!(m_debugLevel & 0x20)) return;
  ALOGD("[PQ_SERVICE] %s", title);
  for (int r = 0; r < 3; r++) {
    ALOGD("[PQ_SERVICE] ccorr_coef: %d %4d %4d %4d\n", r, coef[r][0], coef[r][1], coef[r][2]);
  }
}

// Returns 0 with nothing converted when neither the client matrix nor the gains are active, so
// composeCCorrCoef keeps the table words. Words are 12-bit two's complement: 0..2047 stay positive
// and 2048..4095 become -2048..-1, so 4000 becomes -96. A word above 4095 also returns 0, and the
// caller then keeps the table as read.
int PictureQuality::toSignedCcorr(const uint32_t in[3][3], int32_t out[3][3]) {
  if (!m_rgbGainEnabled && !m_colorMatrixEnabled) return 0;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      uint32_t v = in[r][c];
      if (v > 4095) return 0;
      out[r][c] = v > 2047 ? static_cast<int32_t>(v) - 4096 : static_cast<int32_t>(v);
    }
  }
  return 1;
}

// Clips to -2048..2047 and masks to 12 bits. -96 becomes 4000, 5000 becomes 2047, and -3000
// becomes 2048, which is -2048.
void PictureQuality::toUnsignedCcorr(const int32_t in[3][3], uint32_t out[3][3]) {
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      int32_t s = in[r][c];
      if (s > 2046) {
        out[r][c] = 2047;
      } else if (s < -2047) {
        out[r][c] = 2048;
      } else {
        out[r][c] = static_cast<uint32_t>(s) & 0xFFF;
      }
    }
  }
}

// Both matrices are in 1024 units, so the product is divided by 1024, truncating toward zero. A
// diagonal 1024 times a client entry of 512 gives 512.
void PictureQuality::ccorrMultiply_3x3(const int32_t in[3][3], int32_t out[3][3]) {
  if (!m_colorMatrixEnabled) {
    memcpy(out, in, 9 * sizeof(int32_t));
    return;
  }
  // 64-bit sums: a client matrix is any int, the result is clipped later.
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      int64_t sum = 0;
      for (int k = 0; k < 3; k++) sum += static_cast<int64_t>(in[r][k]) * m_colorMatrix[k][c];
      int64_t v = sum / 1024;
      out[r][c] = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    }
  }
}

void PictureQuality::ccorrMultiplyUnitGain(int32_t m[3][3]) {
  // Only the diagonal is scaled; off-diagonal terms keep their mixed values.
  if (!m_rgbGainEnabled) return;
  // Signed and wide: a negative coefficient stays negative, a large gain
  // saturates (the unsigned conversion clips to the register range) instead
  // of wrapping around.
  for (int i = 0; i < 3; i++) {
    int64_t v = static_cast<int64_t>(m[i][i]) * m_rgbGain[i] / 1024;
    m[i][i] = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
  }
}

// Order: table row, signed form, client matrix, then gains, then back to 12-bit words. The gains
// therefore scale the diagonal after the matrix has mixed the channels.
void PictureQuality::composeCCorrCoef(uint32_t coef[3][3]) {
  getCCorrCoefByIndex(static_cast<int>(m_PQParam.ccorrIndex), coef);
  dumpCCORRRegisters("multiply ccorr_coef source:", coef);
  int32_t s[3][3];
  if (toSignedCcorr(coef, s)) {
    int32_t m[3][3];
    ccorrMultiply_3x3(s, m);
    ccorrMultiplyUnitGain(m);
    toUnsignedCcorr(m, coef);
  }
  dumpCCORRRegisters("multiply ccorr_coef destination:", coef);
}

// Resets to an identity matrix and unit gains with both flags off, so composeCCorrCoef writes the
// table words unchanged until a setter enables a step.
void PictureQuality::initColorShift() {
  memset(m_colorMatrix, 0, sizeof m_colorMatrix);
  for (int i = 0; i < 3; i++) {
    m_colorMatrix[i][i] = 1024;
    m_rgbGain[i] = 1024;
  }
  m_colorMatrixEnabled = false;
  m_rgbGainEnabled = false;
}

Return<Result> PictureQuality::setRGBGain(uint32_t r_gain, uint32_t g_gain, uint32_t b_gain, int32_t step) {
  PQLock lock(&m_lock);
  m_rgbGain[0] = r_gain;
  m_rgbGain[1] = g_gain;
  m_rgbGain[2] = b_gain;
  // All three gains at 1024 switch the gain step off, which also lets the signed path be skipped
  // when the matrix is identity.
  m_rgbGainEnabled = !(r_gain == 1024 && g_gain == 1024 && b_gain == 1024);
  ALOGD("[PQ_SERVICE] PQService : setRGBGain(R:%4d,G=%4d,B=%4d)", r_gain, g_gain, b_gain);
  refresh(step);
  return Result::OK;
}

Return<Result> PictureQuality::setColorMatrix3x3(const hidl_array<int32_t, 3, 3>& matrix, int32_t step) {
  PQLock lock(&m_lock);
  bool enabled = false;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      m_colorMatrix[r][c] = matrix[r][c];
      // Any entry that differs from identity enables the matrix step; an exact identity disables
      // it.
      if (m_colorMatrix[r][c] != (r == c ? 1024 : 0)) enabled = true;
    }
    ALOGD("[PQ_SERVICE] PQService : setColorMatrix3x3[%d][0-2](%4d %4d %4d)\n", r, m_colorMatrix[r][0],
          m_colorMatrix[r][1], m_colorMatrix[r][2]);
  }
  m_colorMatrixEnabled = enabled;
  refresh(step);
  return Result::OK;
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
