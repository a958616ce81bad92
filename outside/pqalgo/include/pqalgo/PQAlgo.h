// libpqalgo: the picture-quality algorithm library the PQ service links. Its
// engines transform the colour registers each frame; CustParameters reaches
// the data tables of the customisation library libpqcustom.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "pq/ddp_drv.h"

// Everything declared here is the library's interface and is exported; the
// rest of the library is built with hidden visibility.
#pragma GCC visibility push(default)

// A complete colour register set: one row of each block of the colour index
// table plus the colour-correction coefficients (148 words).
struct ColorRegisters {
  uint32_t GLOBAL_SAT;
  uint32_t CONTRAST;
  uint32_t BRIGHTNESS;
  uint32_t PARTIAL_Y[PQ_PARTIAL_Y_SIZE];
  uint32_t PURP_TONE_S[PQ_SAT_POINTS][PURP_TONE_SIZE];
  uint32_t SKIN_TONE_S[PQ_SAT_POINTS][SKIN_TONE_SIZE];
  uint32_t GRASS_TONE_S[PQ_SAT_POINTS][GRASS_TONE_SIZE];
  uint32_t SKY_TONE_S[PQ_SAT_POINTS][SKY_TONE_SIZE];
  uint32_t PURP_TONE_H[PURP_TONE_SIZE];
  uint32_t SKIN_TONE_H[SKIN_TONE_SIZE];
  uint32_t GRASS_TONE_H[GRASS_TONE_SIZE];
  uint32_t SKY_TONE_H[SKY_TONE_SIZE];
  uint32_t CCORR_COEF[3][3];
};
static_assert(sizeof(ColorRegisters) == 592, "ColorRegisters: 148 words");
static_assert(offsetof(ColorRegisters, CCORR_COEF) == 139 * 4,
              "ColorRegisters: the driver's colour registers, then the coefficients");

// The frame's registers handed to the transition engine, and what it answers.
struct TPQTransitionInput {
  ColorRegisters regs;
  int32_t backlight;
  int32_t reserved;
};
typedef TPQTransitionInput TPQTransitionOutput;
static_assert(sizeof(TPQTransitionInput) == 600, "TPQTransitionInput");
static_assert(offsetof(TPQTransitionInput, backlight) == 592, "TPQTransitionInput.backlight");

struct BluLightInitParam {
  int32_t reserved;
};

// Reduces blue light by a strength of 0..255.
class BluLightDefender {
 public:
  BluLightDefender();

  // Public state the service reads and writes directly.
  bool enabled;
  int32_t strength;
  int32_t defaultStrength;
  int32_t debugLevel;

  void onInitCommon(const BluLightInitParam& param);
  void onInitPlatform(const BluLightInitParam& param);
  void setStrength(int strength);
  // Writes the whole of *out.
  void onCalculate(const ColorRegisters& in, ColorRegisters* out);
  // Engine tuning fields; true on success.
  bool setTuningField(int field, unsigned int value);
  bool getTuningField(int field, unsigned int* value);

  int32_t mTuning[16];  // the engine's tuning fields
};
static_assert(offsetof(BluLightDefender, strength) == 4, "BluLightDefender.strength second");
static_assert(offsetof(BluLightDefender, debugLevel) == 12, "BluLightDefender.debugLevel fourth");

// Moves the display from the registers in force to new ones over several
// frames instead of at once.
class TPQTransitionProcess {
 public:
  TPQTransitionProcess();

  bool isEnabled() const;
  void setEnabled(bool enabled);
  // 1 when the last calculation reached its target.
  int isFinished() const;
  // Writes the whole of *out.
  void onCalculate(const TPQTransitionInput& in, TPQTransitionOutput* out);
  int GetBrightToDarkStep() const;
  int GetDarkToBrightStep() const;
  void SetBrightToDarkStep(int step);
  void SetDarkToBrightStep(int step);
  // The customisation library's transition settings; null when it has none.
  void AssignPQTransitionRegBrightToDarkTransitionSettings(int* settings);
  void AssignPQTransitionRegDarkToBrightTransitionSettings(int* settings);
  bool setTuningField(int field, unsigned int value);
  bool getTuningField(int field, unsigned int* value);

 private:
  bool mEnabled;
  int mFinished;
  int mBrightToDarkStep;
  int mDarkToBrightStep;
  int mStepsDone;
  int mSteps;  // steps of the transition in progress
  int* mBrightToDark;
  int* mDarkToBright;
  bool mHaveCurrent;
  TPQTransitionInput mFrom;
  TPQTransitionInput mTarget;
  TPQTransitionInput mCurrent;
};

// The data tables of libpqcustom. mPQCust counts as open when its leading
// 64-bit word is non-zero; getSymbol answers a data symbol's address or null.
class CustParameters {
 public:
  static CustParameters mPQCust;
  static void* getSymbol(const char* name);

  uint64_t mLibHandle;  // the library handle, 0 while libpqcustom is not loaded

 private:
  CustParameters();
};

// Engine records whose words the service copies by position into the tuning
// shared memory. An address member takes two words on every ABI; its accessor
// reads it.
struct PQAddressSlot {
  uint32_t words[2];
  void set(const void* p);
  int32_t* get() const;
};
static_assert(sizeof(PQAddressSlot) == 8, "PQAddressSlot");
struct RszInitParam {
  int32_t srcWidth;
  int32_t srcHeight;
  int32_t dstWidth;
  int32_t dstHeight;
};

class CPQRszFW {
 public:
  void initialize();
  void onInitPlatform(RszInitParam param, void* reg);
  uint32_t words[1066];
};
static_assert(sizeof(CPQRszFW) == 4264, "CPQRszFW: 4264 bytes");

class CPQDSFW {
 public:
  CPQDSFW();
  void onInitPlatform();
  PQAddressSlot dsTable;  // 65 words
  uint32_t words[2641];
};
static_assert(sizeof(CPQDSFW) == 10572, "CPQDSFW: 10572 bytes");
static_assert(offsetof(CPQDSFW, words) == 8, "CPQDSFW words from byte 8");

struct ADLInitParam {
  int32_t frameWidth;
  int32_t frameHeight;
};
struct ADLInitReg {
  int32_t words[87];
};

class CPQDCFW {
 public:
  CPQDCFW();
  void onInitPlatform(const ADLInitParam& param, ADLInitReg* reg);
  PQAddressSlot initReg;   // 87 words
  PQAddressSlot curveReg;  // 87 words
  ADLInitReg mInitReg;
  ADLInitReg mCurveReg;
};
static_assert(offsetof(CPQDCFW, curveReg) == 8, "CPQDCFW: second address at byte 8");

#pragma GCC visibility pop
