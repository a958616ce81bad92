// The picture-quality service: IPictureQuality 2.2 over the display manager
// device, with a worker thread ("PQServiceHAL") that recomputes and writes the
// colour registers at display frame events. One RefBase governs both the
// interface object and the thread.
#pragma once

#include <pthread.h>
#include <utils/Thread.h>
#include <vendor/korvalen/hardware/pq/2.2/IPictureQuality.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "EngineTuning.h"
#include "PQAshmemProxy.h"
#include "PQFrame.h"
#include "PQParam.h"
#include "pq/ddp_drv.h"
#include "pqalgo/PQAlgo.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

using ::android::sp;
using ::android::hardware::hidl_array;
using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_memory;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;
using ::vendor::korvalen::hardware::pq::V2_0::dispPQIndexParams;
using ::vendor::korvalen::hardware::pq::V2_0::dispPQIoctlParams;
using ::vendor::korvalen::hardware::pq::V2_0::dispPQWinParams;
using ::vendor::korvalen::hardware::pq::V2_0::PQFeatureID;
using ::vendor::korvalen::hardware::pq::V2_0::Result;

constexpr int PQ_FEATURE_COUNT = 12;

class DebugSession;

// Whether the customisation library is open: its tables are there when the
// library object's leading word is set.
bool customisationOpen();

// The interface's form of a parameter record (the same fourteen fields).
dispPQIndexParams toIndexParams(const DISP_PQ_PARAM& param);
constexpr int GAMMA_LCM_MAX = 1;
constexpr int GAMMA_INDEX_MAX = 15;
constexpr int GAMMA_INDEX_DEFAULT = 7;
constexpr int GAMMA_LUT_SIZE = 512;

class PictureQuality : public IPictureQuality, public ::android::Thread {
 public:
  PictureQuality();
  ~PictureQuality() override;

  // vendor.korvalen.hardware.pq@2.0, in slot order
  Return<Result> setColorRegion(int32_t splitEnable, int32_t startX, int32_t startY, int32_t endX,
                                int32_t endY) override;
  Return<void> getColorRegion(getColorRegion_cb _hidl_cb) override;
  Return<Result> setPQMode(int32_t mode, int32_t step) override;
  Return<Result> setTDSHPFlag(int32_t flag) override;
  Return<void> getTDSHPFlag(getTDSHPFlag_cb _hidl_cb) override;
  Return<void> getMappedColorIndex(int32_t scenario, int32_t reserved,
                                   getMappedColorIndex_cb _hidl_cb) override;
  Return<void> getMappedTDSHPIndex(int32_t scenario, int32_t reserved,
                                   getMappedTDSHPIndex_cb _hidl_cb) override;
  Return<void> getColorIndex(int32_t scenario, int32_t reserved, getColorIndex_cb _hidl_cb) override;
  Return<void> getTDSHPIndex(int32_t scenario, int32_t reserved, getTDSHPIndex_cb _hidl_cb) override;
  Return<Result> setPQIndex(int32_t level, int32_t scenario, int32_t copyMode, int32_t index,
                            int32_t step) override;
  Return<Result> setDISPScenario(int32_t scenario, int32_t step) override;
  Return<Result> setFeatureSwitch(PQFeatureID id, uint32_t value) override;
  Return<void> getFeatureSwitch(PQFeatureID id, getFeatureSwitch_cb _hidl_cb) override;
  Return<Result> enableBlueLight(bool enable, int32_t step) override;
  Return<void> getBlueLightEnabled(getBlueLightEnabled_cb _hidl_cb) override;
  Return<Result> setBlueLightStrength(int32_t strength, int32_t step) override;
  Return<void> getBlueLightStrength(getBlueLightStrength_cb _hidl_cb) override;
  Return<Result> enableChameleon(bool enable, int32_t step) override;
  Return<void> getChameleonEnabled(getChameleonEnabled_cb _hidl_cb) override;
  Return<Result> setChameleonStrength(int32_t strength, int32_t step) override;
  Return<void> getChameleonStrength(getChameleonStrength_cb _hidl_cb) override;
  Return<Result> setTuningField(int32_t pqModule, int32_t field, int32_t value) override;
  Return<void> getTuningField(int32_t pqModule, int32_t field, getTuningField_cb _hidl_cb) override;
  Return<void> getAshmem(getAshmem_cb _hidl_cb) override;
  Return<Result> setAmbientLightCT(double inputX, double inputY, double inputLux) override;
  Return<Result> setAmbientLightRGBW(int32_t inputR, int32_t inputG, int32_t inputB,
                                     int32_t inputW) override;
  Return<Result> setGammaIndex(int32_t index, int32_t step) override;
  Return<void> getGammaIndex(getGammaIndex_cb _hidl_cb) override;
  Return<Result> setExternalPanelNits(uint32_t externalPanelNits) override;
  Return<void> getExternalPanelNits(getExternalPanelNits_cb _hidl_cb) override;
  Return<Result> setColorTransform(const hidl_array<float, 4, 4>& matrix, int32_t hint,
                                   int32_t step) override;
  Return<void> execIoctl(const dispPQIoctlParams& params, execIoctl_cb _hidl_cb) override;
  Return<Result> setRGBGain(uint32_t r_gain, uint32_t g_gain, uint32_t b_gain, int32_t step) override;
  Return<Result> setGlobalPQSwitch(int32_t globalPQSwitch) override;
  Return<void> getGlobalPQSwitch(getGlobalPQSwitch_cb _hidl_cb) override;
  Return<Result> setGlobalPQStrength(int32_t globalPQStrength) override;
  Return<void> getGlobalPQStrength(getGlobalPQStrength_cb _hidl_cb) override;
  Return<void> getGlobalPQStrengthRange(getGlobalPQStrengthRange_cb _hidl_cb) override;
  Return<void> getGlobalPQIndex(getGlobalPQIndex_cb _hidl_cb) override;
  Return<Result> setGlobalPQStableStatus(int32_t globalPQStableStatus) override;
  Return<void> getGlobalPQStableStatus(getGlobalPQStableStatus_cb _hidl_cb) override;
  // vendor.korvalen.hardware.pq@2.1
  Return<Result> setSmartBacklightStrength(int32_t level) override;
  // vendor.korvalen.hardware.pq@2.2
  Return<Result> setColorMatrix3x3(const hidl_array<int32_t, 3, 3>& matrix, int32_t step) override;

  // android.hidl.base@1.0
  Return<void> debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) override;

  // android::Thread
  ::android::status_t readyToRun() override;

  // The parameter model.
  void initDefaultPQParam();
  int loadPqparamMappingCoefficient();
  int loadPqparamTable();
  int loadPqindexTable();
  void calcPQStrength(DISP_PQ_PARAM* out, const DISP_PQ_PARAM* in, int ratio);
  int getPQStrengthRatio(int scenario);
  void getUserModePQParam();
  void setPQParamlevel(DISP_PQ_PARAM* param, int index, int level);
  bool isStandardPictureMode(int mode, int scenario) const;
  bool isVividPictureMode(int mode, int scenario) const;
  bool isUserDefinedPictureMode(int mode, int scenario) const;
  void setDebuggingPqparam(PQDebugFlag flag, unsigned mode, unsigned scenario, unsigned level);

  // Colour registers.
  int composeColorRegisters(void* out, const DISP_PQ_PARAM* param, const unsigned* ccorr, int target);
  int translateColorRegisters(void* dst, void* src);
  int translateDrvRegisters(DISPLAY_COLOR_REG_T* dst, void* src, int kind);
  void translateToColorTuning(void* regs, void* buffer);
  void translateFromColorTuning(void* regs, void* buffer);
  int compareDrvColorRegisters(DISPLAY_COLOR_REG_T* a, void* regs);
  int compareDrvCCorrCoef(const uint32_t a[3][3], const uint32_t b[3][3]);
  int copyTuningField(void* dst, void* src, int length);
  int composeConfigColorRegisters(DISPLAY_COLOR_REG_T* regs, const DISP_PQ_PARAM* param);
  void dumpColorRegisters(const char* msg, void* regs);
  void dumpDrvColorRegisters(const char* msg, const DISPLAY_COLOR_REG_T* regs);
  static void printIntArray(char* buffer, int size, const unsigned* values, int count);

  // Colour correction and gamma.
  int getCCorrCoefByIndex(int index, uint32_t coef[3][3]);
  int copyCCorrCoef(uint32_t dst[3][3], const uint32_t src[3][3]);
  int configCCorrCoef(int fd, const uint32_t coef[3][3]);
  int configCCorrCoefByIndex(int index, int fd);
  void dumpCCORRRegisters(const char* title, const uint32_t coef[3][3]);
  int toSignedCcorr(const uint32_t in[3][3], int32_t out[3][3]);
  void toUnsignedCcorr(const int32_t in[3][3], uint32_t out[3][3]);
  void ccorrMultiply_3x3(const int32_t in[3][3], int32_t out[3][3]);
  void ccorrMultiplyUnitGain(int32_t m[3][3]);
  void composeCCorrCoef(uint32_t coef[3][3]);
  void initColorShift();
  int getLcmIndexOfGamma();
  void configDriverGamma(const uint16_t table[3][GAMMA_LUT_SIZE]);
  void configGamma(int mode, const uint16_t tables[GAMMA_INDEX_MAX][3][GAMMA_LUT_SIZE]);
  void loadGammaEntryTable();
  int getGammaIndex_impl(int* out);
  void _setGammaIndex(int index);
  int enableDisplayGamma(unsigned enable);
  int loadMetaNvGammaTable();
  int loadNormalNvGammaTable();
  int loadCDparamTable();

  // Blue light and transition.
  void initBlueLight();
  void loadTRSparamTable();
  int blulightDefender(const DISP_PQ_PARAM* param, TPQTransitionInput* out, const uint32_t ccorr[3][3]);
  void dumpTransitionRegisters(const char* title, const TPQTransitionInput* regs, int kind);
  // Tuning fields of the engines (modules 0x10, 0x30) and of their buffers
  // (0x11, 0x12, 0x31, 0x32).
  static bool engineTuningModule(int module);
  int setEngineTuningField(int module, int field, int value);
  int getEngineTuningField(int module, int field, int* value);

  // Frame pipeline.
  bool calculatePQParamWithFilter(const PQInput& in, PQOutput* out);
  bool setPQParamWithFilter(int fd, const PQOutput& out);
  int enablePQEvent(bool enable);
  void refreshDisplay();
  void setForceTransitionStep(int step);
  void ClearForceTransitionStep();

  // Feature switches.
  int enableDisplayColor(unsigned value);
  int enableContentColor(unsigned value);
  int enableContentColorVideo(unsigned value);
  int enableSharpness(unsigned value);
  int enableDynamicContrast(unsigned value);
  int enableDynamicSharpness(unsigned value);
  int enableDisplayOverDrive(unsigned value);
  int enableISOAdaptiveSharpness(unsigned value);
  int enableUltraResolution(unsigned value);
  int enableVideoHDR(unsigned value);

  // Global PQ (the start-up sequence does not call initGlobalPQ).
  void initGlobalPQ();

  // A feature switch kept in a global tuning field and a property.
  struct TuningSwitch;

  // Tuning shared memory.
  bool initAshmem(unsigned size);
  void initPQProperty();
  int setTuningField_impl(int module, int field, int value);
  int getTuningField_impl(int module, int field, int* value);
  bool loadRSZTable();
  bool loadDSTable();
  bool loadDCTable();
  bool loadTDSHPTable();
  bool loadCOLORTable();

 private:
  // The debug commands read and set the state below.
  friend class DebugSession;

  bool threadLoop() override;
  void runThreadLoop();
  void initialisePhase();
  void frameLoop();
  // After a failed write: whether the next frame writes again.
  bool retryUnwritten();
  // Sets the transition engine on the registers in force, so that a
  // transition switched on again starts from what the display shows.
  void resumeTransition(const PQOutput& out);
  // "refresh": take the forced transition step, then ask for frame events.
  void refresh(int step);
  void advanceParamChangeCount();
  bool deviceOpen() const { return m_drvFd >= 0; }
  // The tuning-field feature switches (3, 4, 5, 9, 10, 11).
  int enableTuningSwitch(const TuningSwitch& s, unsigned value);
  void programGamma(int index);
  void setPictureModeParam(const char* method, const DISP_PQ_PARAM& entry);

  // lock
  pthread_mutex_t m_lock;
  // device
  int m_drvFd;
  // picture mode
  int m_PQMode;
  int m_PQScenario;
  // parameter tables
  DISP_PQ_PARAM m_pqparamTable[PQ_PARAM_TABLE_SIZE];
  std::unique_ptr<PQParamSet> m_pqparamStandard;
  std::unique_ptr<PQParamSet> m_pqparamVivid;
  std::unique_ptr<PQParamSet> m_pqparamUser;
  int m_strengthRatio[PQ_STRENGTH_RATIOS];
  DISP_PQ_PARAM m_PQParam;
  DISP_PQ_PARAM m_indexScratch;
  DISPLAY_PQ_T m_pqindex;
  // feature switches
  uint32_t m_featureSwitch[PQ_FEATURE_COUNT];
  // colour window
  dispPQWinParams m_winParams;
  // colour correction
  uint32_t m_ccorrCoef[3][3];
  bool m_ccorrDebug;
  int32_t m_colorMatrix[3][3];
  bool m_colorMatrixEnabled;
  uint32_t m_rgbGain[3];
  bool m_rgbGainEnabled;
  // gamma
  uint16_t m_gammaTable[GAMMA_LCM_MAX + 1][GAMMA_INDEX_MAX][3][GAMMA_LUT_SIZE];
  int m_gammaIndex;
  // frame engines
  std::unique_ptr<BluLightDefender> m_BluLightDefender;
  std::unique_ptr<TPQTransitionProcess> m_TransitionProcess;
  int m_forceTransitionStep;
  EngineTuningBuffer m_engineBuffers[ENGINE_BUFFER_COUNT];
  std::unique_ptr<PQInput> m_pqInput;
  std::unique_ptr<PQOutput> m_pqOutput;
  bool m_eventEnabled;
  int32_t m_irqValue;
  // What the device failed to take at the last write (PQ_CONFIG_COLOR,
  // PQ_CONFIG_CCORR): the next frame writes it again, for at most
  // PQ_WRITE_RETRIES frames in a row; then it is left as it is until the
  // registers change or a write succeeds. Worker thread only.
  uint32_t m_unwrittenConfig;
  unsigned m_writeRetries;
  // A frame ran with the transition engine off since it last ran: the engine
  // still holds what it showed then.
  bool m_transitionPaused;
  // shared memory
  std::unique_ptr<PQAshmemProxy> m_AshmemProxy;
  hidl_memory m_hidlMemory;
  std::atomic<bool> m_ashmemReady;
  std::map<std::string, ASHMEM_ENUM> m_propertyMap;
  uint32_t m_paramChangeCount;
  // global PQ
  int32_t m_globalSupport;
  int32_t m_globalSwitch;
  int32_t m_globalStrength;
  int32_t m_globalStrengthRange;
  int32_t m_globalStableStatus;
  int32_t m_globalIndex[636];
  // diagnostics
  // Read by the worker's register dumps outside m_lock.
  std::atomic<uint32_t> m_debugLevel;
  std::atomic<uint32_t> m_blDebugLevel;
  bool m_nvGammaLoaded;
  // The worker's failed frame-event waits.
  unsigned m_irqFailures;
};

// Holds m_lock for a scope.
class PQLock {
 public:
  explicit PQLock(pthread_mutex_t* lock) : mLock(lock) { pthread_mutex_lock(mLock); }
  ~PQLock() { unlock(); }
  void unlock() {
    if (mLock) pthread_mutex_unlock(mLock);
    mLock = nullptr;
  }
  PQLock(const PQLock&) = delete;
  PQLock& operator=(const PQLock&) = delete;

 private:
  pthread_mutex_t* mLock;
};

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
