// CPQDSFW: detail sharpness defaults. Each of eleven levels has a register
// set (gains, coring, limits and a 56-point edge-gain curve) and a hardware
// set (eight frequency bands with a 17-point gain curve each); dsTable points
// at the register set of the default level.
#include <string.h>

#include "fw_layout.h"
#include "pqalgo/PQAlgo.h"

namespace {

using namespace pqalgo::ds;

constexpr int kCurvePoints = kRegWords - kRegCurveFirst;

// Register set of a level: gains grow with the level; the edge-gain curve
// (64 = unity) rises from the coring threshold and falls off for strong
// edges, where more gain would ring.
void dsRegisters(int level, int32_t* reg) {
  reg[0] = 1;                  // enable
  reg[1] = 16 + 8 * level;     // gain, mid frequencies
  reg[2] = 24 + 12 * level;    // gain, high frequencies
  reg[3] = 2;                  // coring zero
  reg[4] = 4 + level / 2;      // coring threshold
  reg[5] = 8;                  // coring value
  reg[6] = 6;                  // limit ratio
  reg[7] = 160 + 8 * level;    // bound
  reg[8] = 255;                // clip
  for (int i = 0; i < kCurvePoints; ++i) {
    const int rise = i < 8 ? i * 8 : 64;
    const int fall = i > 40 ? (i - 40) * 2 : 0;
    reg[kRegCurveFirst + i] = rise * (64 + 6 * level) / 64 - fall;
  }
}

// Hardware set of a level: per band, a gain curve that grows with the band's
// frequency and the level.
void hwRegisters(int level, uint32_t* reg) {
  reg[0] = 1;
  reg[1] = static_cast<uint32_t>(level);
  for (int k = 2; k < kHwCurveFirst; ++k) reg[k] = static_cast<uint32_t>(k * 4);  // band edges
  for (int band = 0; band < kBands; ++band) {
    for (int p = 0; p < kBandPoints; ++p) {
      const int gain = 64 + (level * (band + 1) * p) / (kBandPoints - 1);
      reg[kHwCurveFirst + band * kBandPoints + p] = static_cast<uint32_t>(gain);
    }
  }
}

struct DefaultRegisters {
  int32_t words[kRegWords];
  DefaultRegisters() { dsRegisters(kDefaultLevel, words); }
};

int32_t* defaultTable() {
  static DefaultRegisters table;
  return table.words;
}

}  // namespace

CPQDSFW::CPQDSFW() {
  memset(words, 0, sizeof(words));
  dsTable.set(defaultTable());
  for (int level = 0; level < kLevels; ++level) {
    int32_t reg[kRegWords];
    dsRegisters(level, reg);
    memcpy(&words[kRegs + level * kRegWords], reg, sizeof(reg));
  }
}

void CPQDSFW::onInitPlatform() {
  for (int level = 0; level < kLevels; ++level) {
    hwRegisters(level, &words[kHwRegs + level * kHwWords]);
  }
  words[kLevelTable] = kLevels;
  words[kLevelTable + 1] = kDefaultLevel;
  for (int level = 0; level < kLevels; ++level) {
    words[kLevelTable + 2 + level] = static_cast<uint32_t>(level * 20);  // gain in percent
  }
}
