// Construction, the worker thread's initialisation phase and its frame loop.
#define LOG_TAG "PQ"
#include "PictureQuality.h"

#include <cutils/properties.h>
#include <fcntl.h>
#include <kv/devsim.h>
#include <log/log.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// The frame-event wait backs off 100, 200, 400, 800 ms, then doubles from 2 s
// up to this cap, so a driver that keeps failing is still polled.
constexpr unsigned kMaxIrqBackoffSeconds = 16;

}  // namespace

// The first eight bytes of CustParameters::mPQCust are copied into a word, so they are read
// whatever the object's type or alignment; any nonzero byte among them counts as open.
bool customisationOpen() {
  uint64_t word;
  memcpy(&word, &CustParameters::mPQCust, sizeof word);
  return word != 0;
}

// Every field the worker thread reads is set before the last line starts that thread, so
// runThreadLoop must stay last.
PictureQuality::PictureQuality() : ::android::Thread(true) {
  pthread_mutex_init(&m_lock, nullptr);

  ALOGD("[PQ_SERVICE] PQService constructor start");
  // A failed open is only logged: m_drvFd stays negative, the destructor then skips the close, and
  // later ioctls still get the negative descriptor.
  m_drvFd = kv_dev_open(DISP_MGR_PATH, O_RDONLY);
  if (m_drvFd < 0) ALOGE("[PQ_SERVICE] open device fail!!");

  memset(m_featureSwitch, 0, sizeof m_featureSwitch);
  // Only display colour and dynamic sharpness start switched on; the other switches start at zero.
  m_featureSwitch[static_cast<int>(PQFeatureID::DISPLAY_COLOR)] = 1;
  m_featureSwitch[static_cast<int>(PQFeatureID::DYNAMIC_SHARPNESS)] = 1;
  m_pqInput = std::make_unique<PQInput>();
  m_pqOutput = std::make_unique<PQOutput>();
  memset(m_pqInput.get(), 0, sizeof(PQInput));
  memset(m_pqOutput.get(), 0, sizeof(PQOutput));
  m_BluLightDefender = std::make_unique<BluLightDefender>();
  m_TransitionProcess = std::make_unique<TPQTransitionProcess>();
  m_forceTransitionStep = 0;
  m_ccorrDebug = false;
  m_winParams = {0, 0, 0, 0xFFFF, 0xFFFF};
  memset(&m_PQParam, 0, sizeof m_PQParam);
  memset(&m_pqindex, 0, sizeof m_pqindex);
  memset(m_ccorrCoef, 0, sizeof m_ccorrCoef);
  memset(m_gammaTable, 0, sizeof m_gammaTable);
  initColorShift();

  char value[PROPERTY_VALUE_MAX];
  property_get("persist.vendor.sys.pq.picmode", value, "0");
  // atoi gives 0 for an unset or non-numeric property, so the default mode is 0.
  m_PQMode = atoi(value);
  m_PQScenario = 2;
  m_eventEnabled = false;
  m_irqValue = 0;
  m_unwrittenConfig = 0;
  m_writeRetries = 0;
  m_transitionPaused = false;
  m_AshmemProxy = std::make_unique<PQAshmemProxy>();

  initDefaultPQParam();

  m_globalSupport = 0;
  m_globalSwitch = 0;
  m_globalStrength = 0;
  m_globalStrengthRange = 0;
  m_globalStableStatus = 0;
  memset(m_globalIndex, 0, sizeof m_globalIndex);

  // A user-defined picture mode reads back its stored gamma index; every other mode starts at
  // GAMMA_INDEX_DEFAULT (7).
  if (m_PQMode == PQ_PIC_MODE_USER_DEF) {
    getGammaIndex_impl(&m_gammaIndex);
  } else {
    m_gammaIndex = GAMMA_INDEX_DEFAULT;
  }

  m_debugLevel = 0;
  m_blDebugLevel = 0;
  m_nvGammaLoaded = false;
  m_ashmemReady = false;
  m_paramChangeCount = 0;
  m_irqFailures = 0;
  memset(&m_indexScratch, 0, sizeof m_indexScratch);

  ALOGD("[PQ_SERVICE] PQService constructor end");
  runThreadLoop();
}

PictureQuality::~PictureQuality() {
  if (m_drvFd >= 0) kv_dev_close(m_drvFd);
  pthread_mutex_destroy(&m_lock);
}

void PictureQuality::runThreadLoop() {
  // A tid of -1 means the thread is not running, so a repeated call starts no second thread.
  if (getTid() == -1) {
    run("PQServiceHAL", -4, 0);
    ALOGD("[PQ_SERVICE] PQService : runThreadLoop");
  }
}

::android::status_t PictureQuality::readyToRun() {
  ALOGD("[PQ_SERVICE] PQService is ready to run.");
  return ::android::NO_ERROR;
}

bool PictureQuality::threadLoop() {
  // The ratio of the built-in mapping: the user-mode strength at start uses it
  // even when the customisation library brings another mapping.
  const int ratio0 = m_strengthRatio[0];
  // Without shared memory the worker returns false, and neither initialisation nor the frame loop
  // runs.
  if (!initAshmem(PQ_ASHMEM_SIZE)) return false;

  // Methods are served meanwhile: the state they share is changed under m_lock.
  PQLock lock(&m_lock);
  initPQProperty();
  // Only the three results d, e and f decide whether the device and m_PQParam are set up; the
  // other loaders' results are ignored.
  if (customisationOpen()) {
    int d = loadPqparamMappingCoefficient();
    int e = loadPqparamTable();
    int f = loadPqindexTable();
    loadRSZTable();
    loadDSTable();
    loadDCTable();
    ALOGD("[PQ_SERVICE] loadHDRTable: not support HDR\n");
    loadTDSHPTable();
    loadCOLORTable();
    loadGammaEntryTable();
    initBlueLight();
    initColorShift();
    loadTRSparamTable();
    if (d && e && f) {
      ALOGD("[PQ_SERVICE] DISP PQ init start...");
      // Even when the device is not open, the ioctl is still issued after the error is logged.
      if (m_drvFd < 0) ALOGE("PQ device open failed!!");
      kv_dev_ioctl(m_drvFd, DISP_IOCTL_SET_COLOR_INDEX, &m_pqindex);
      if (m_PQMode == PQ_PIC_MODE_USER_DEF) {
        getUserModePQParam();
        calcPQStrength(&m_PQParam, m_pqparamUser->table, ratio0);
        ALOGD("[PQ_SERVICE] --Init_PQ_Userdef, gsat[%d], cont[%d], bri[%d] ", m_PQParam.satGain,
              m_PQParam.contrast, m_PQParam.brightness);
        ALOGD("[PQ_SERVICE] --Init_PQ_Userdef, hue0[%d], hue1[%d], hue2[%d], hue3[%d] ",
              m_PQParam.hueAdj[0], m_PQParam.hueAdj[1], m_PQParam.hueAdj[2], m_PQParam.hueAdj[3]);
        ALOGD("[PQ_SERVICE] --Init_PQ_Userdef, sat0[%d], sat1[%d], sat2[%d], sat3[%d] ",
              m_PQParam.satAdj[0], m_PQParam.satAdj[1], m_PQParam.satAdj[2], m_PQParam.satAdj[3]);
      } else if (m_PQMode == PQ_PIC_MODE_STANDARD || m_PQMode == PQ_PIC_MODE_VIVID) {
        const PQParamSet& view =
            m_PQMode == PQ_PIC_MODE_STANDARD ? *m_pqparamStandard : *m_pqparamVivid;
        m_PQParam = view.table[0];
        char value[PROPERTY_VALUE_MAX];
        // The value read is written back, so an unset property becomes "2" and keeps that value
        // afterwards.
        property_get("persist.vendor.sys.pq.shp.idx", value, "2");
        property_set("persist.vendor.sys.pq.shp.idx", value);
      } else {
        // An unknown mode falls back to row 0 of the built-in table.
        m_PQParam = m_pqparamTable[0];
        ALOGE("[PQ][main pq] main, property get... unknown pic_mode[%d]", m_PQMode);
      }
      ALOGD("[PQ_SERVICE] DISP PQ init end...");
      ALOGD("[PQ_SERVICE] threadLoop config User_Def PQ... end");
    }
  } else {
    ALOGD("[PQ_SERVICE] can't open libpqcustom.so, bypass init config\n");
  }

  // This runs whether or not the library opened, taking coefficients for whatever ccorrIndex
  // m_PQParam holds. The lock is then released so interface calls proceed while the loop waits for
  // frames.
  getCCorrCoefByIndex(m_PQParam.ccorrIndex, m_ccorrCoef);
  memset(m_pqOutput.get(), 0, sizeof(PQOutput));
  lock.unlock();
  frameLoop();
  return false;  // not reached: the frame loop runs for the life of the process
}

// Each pass computes the output under m_lock, writes it to the device outside the lock, then
// blocks in the IRQ ioctl until the next frame event.
void PictureQuality::frameLoop() {
  for (;;) {
    bool calculated;
    {
      PQLock lock(&m_lock);
      m_pqInput->backlight = 1024;
      m_pqInput->param = &m_PQParam;
      m_pqOutput->param = &m_PQParam;
      calculated = calculatePQParamWithFilter(*m_pqInput, m_pqOutput.get());
    }
    if (calculated) {
      // A failed colour write marks PQ_CONFIG_COLOR; retryUnwritten then decides, within its retry
      // limit, whether the next frame writes again.
      if (!setPQParamWithFilter(m_drvFd, *m_pqOutput)) m_unwrittenConfig |= PQ_CONFIG_COLOR;
      if (retryUnwritten()) {
        // The device does not hold what m_pqOutput says: write it again at
        // the next frame, and ask for one.
        PQLock lock(&m_lock);
        enablePQEvent(true);
      }
    }

    int ret = kv_dev_ioctl(m_drvFd, DISP_IOCTL_CCORR_GET_IRQ, &m_irqValue);
    // A successful wait goes straight to the next frame without resetting m_irqFailures, so the
    // backoff resumes from the earlier count.
    if (ret == 0) continue;

    // The count saturates instead of wrapping, and the log clamps it to INT_MAX for %d.
    if (m_irqFailures < UINT_MAX) m_irqFailures++;
    const unsigned n = m_irqFailures;
    ALOGE("DISP_IOCTL_CCORR_GET_IRQ error: %d, fail# = %d", ret, static_cast<int>(std::min(n, 0x7FFFFFFFu)));
    // Worked example: n=1 waits 50 ms<<1 = 100 ms and n=4 waits 800 ms; then n=5 (shift 1) waits 2
    // s and n=8 waits 16 s. For shift≥5 the cap is taken directly, so 1u is never shifted by 32 or
    // more.
    if (n <= 4) {
      usleep(50000u << n);
    } else {
      unsigned shift = n - 4;
      unsigned seconds = shift >= 5 ? kMaxIrqBackoffSeconds : std::min(1u << shift, kMaxIrqBackoffSeconds);
      sleep(seconds);
    }
  }
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
