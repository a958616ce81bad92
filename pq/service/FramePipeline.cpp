// The frame pipeline: at each frame event the worker recomputes the register
// set from the state in force and writes only what changed; events are turned
// off once the result is final.
#define LOG_TAG "PQ"
#include <kv/devsim.h>
#include <log/log.h>
#include <string.h>
#include <time.h>

#include <memory>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// More steps than any transition runs.
constexpr int kMaxTransitionSteps = 64;

uint64_t nowUs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Times one stage when asked to; logs it when it took a frame or more.
class StageTimer {
 public:
  // The clock is read only when timing is enabled.
  StageTimer(bool enabled, const char* stage) : mEnabled(enabled), mStage(stage), mStart(enabled ? nowUs() : 0) {}
  ~StageTimer() {
    if (!mEnabled) return;
    unsigned long ms = static_cast<unsigned long>((nowUs() - mStart) / 1000u);
    // Milliseconds are truncated, so a 15.9 ms stage is logged as 15 and skipped.
    if (ms >= 16) ALOGD("[PQ_SERVICE] %s %lu ms\n", mStage, ms);
  }

 private:
  bool mEnabled;
  const char* mStage;
  uint64_t mStart;
};

}  // namespace

// Returns false with configFlag 0 when the blue-light stage gives nothing; it then turns events on
// so that a later frame tries again. Otherwise it fills out and sets configFlag to the parts that
// setPQParamWithFilter should write.
bool PictureQuality::calculatePQParamWithFilter(const PQInput& in, PQOutput* out) {
  const bool timed = (m_debugLevel & 0x10) != 0;
  uint32_t coef[3][3];
  {
    StageTimer t(timed, "Color matrix transformation takes");
    composeCCorrCoef(coef);
  }
  {
    StageTimer t(timed, "chameleonDisplay takes");
    // m_ccorrCoef keeps the composed coefficients before the blue-light stage works on coef.
    copyCCorrCoef(m_ccorrCoef, coef);
  }

  auto frame = std::make_unique<TPQTransitionInput>();
  memset(frame.get(), 0, sizeof *frame);
  frame->backlight = in.backlight;
  int blueLight;
  {
    StageTimer t(timed, "blulightDefender takes");
    blueLight = blulightDefender(in.param, frame.get(), coef);
  }
  if (!blueLight) {
    enablePQEvent(true);
    out->configFlag = 0;
    return false;
  }

  uint32_t flags;
  bool changed;
  if (m_TransitionProcess->isEnabled()) {
    // After a spell with the transition off, the engine is first run onto the registers in force,
    // so it starts from what the device shows and not from where it stopped.
    if (m_transitionPaused) resumeTransition(*out);
    m_transitionPaused = false;
    auto transitioned = std::make_unique<TPQTransitionOutput>();
    // The input buffer sees the frame before the engine: read-out captures it, overwrite replaces
    // it.
    m_engineBuffers[TRANSITION_INPUT].pass(frame.get(), sizeof *frame);
    int brightToDark = 0, darkToBright = 0;
    // The forced step is set only for this one calculation; the engine's own steps are saved here
    // and restored below, so the override never stays in the engine.
    if (m_forceTransitionStep != 0) {
      brightToDark = m_TransitionProcess->GetBrightToDarkStep();
      darkToBright = m_TransitionProcess->GetDarkToBrightStep();
      m_TransitionProcess->SetBrightToDarkStep(m_forceTransitionStep);
      m_TransitionProcess->SetDarkToBrightStep(m_forceTransitionStep);
    }
    dumpTransitionRegisters("Transition input:", frame.get(), 1);
    {
      StageTimer t(timed, "Transition algo takes");
      m_TransitionProcess->onCalculate(*frame, transitioned.get());
    }
    dumpTransitionRegisters("Transition output:", transitioned.get(), 2);
    if (m_forceTransitionStep != 0) {
      m_TransitionProcess->SetBrightToDarkStep(brightToDark);
      m_TransitionProcess->SetDarkToBrightStep(darkToBright);
    }
    m_engineBuffers[TRANSITION_OUTPUT].pass(transitioned.get(), sizeof *transitioned);
    {
      StageTimer t(timed, "Transition compare and copy");
      flags = 0;
      // The comparison runs before out is overwritten, so it sets a flag only for a part that
      // differs from what was last produced.
      if (compareDrvColorRegisters(&out->color, &transitioned->regs)) flags |= PQ_CONFIG_COLOR;
      if (compareDrvCCorrCoef(transitioned->regs.CCORR_COEF, out->ccorr)) flags |= PQ_CONFIG_CCORR;
      changed = flags != 0;
      translateDrvRegisters(&out->color, &transitioned->regs, 2);
      copyCCorrCoef(out->ccorr, transitioned->regs.CCORR_COEF);
    }
    // A finished transition ends any forced step and marks the result final, which turns the
    // events off below.
    if (m_TransitionProcess->isFinished() == 1) {
      m_forceTransitionStep = 0;
      flags |= PQ_CONFIG_FINAL;
    }
    out->backlight = transitioned->backlight;
  } else {
    // With the transition off, every call writes colour and ccorr in full and is final; `changed`
    // here only decides whether the retry count is reset.
    m_transitionPaused = true;
    changed = compareDrvColorRegisters(&out->color, &frame->regs) ||
              compareDrvCCorrCoef(frame->regs.CCORR_COEF, out->ccorr);
    translateDrvRegisters(&out->color, &frame->regs, 1);
    copyCCorrCoef(out->ccorr, frame->regs.CCORR_COEF);
    flags = PQ_CONFIG_FINAL | PQ_CONFIG_COLOR | PQ_CONFIG_CCORR;
    out->backlight = frame->backlight;
  }
  // New registers: a refused write of them is retried afresh.
  if (changed) m_writeRetries = 0;
  // The last write failed: the device does not hold what out says.
  flags |= m_unwrittenConfig;
  m_unwrittenConfig = 0;

  // Events stay on while the transition is still moving, so the next frame brings the next step,
  // and go off once the result is final.
  enablePQEvent((flags & PQ_CONFIG_FINAL) == 0);
  out->configFlag = flags;
  return true;
}

// Returns false only when the colour write fails. A failed ccorr write is instead saved in
// m_unwrittenConfig, and the next calculation merges it into configFlag.
bool PictureQuality::setPQParamWithFilter(int fd, const PQOutput& out) {
  ALOGD("[PQ_SERVICE] setPQParamWithFilter configFlag: %d\n", out.configFlag);
  int ret = 0;
  if (out.configFlag & PQ_CONFIG_COLOR) {
    DISPLAY_COLOR_REG_T color = out.color;
    ret = kv_dev_ioctl(fd, DISP_IOCTL_SET_COLOR_REG, &color);
    dumpDrvColorRegisters("CONFIG color:", &out.color);
  }
  if ((out.configFlag & PQ_CONFIG_CCORR) && !configCCorrCoef(fd, out.ccorr)) {
    m_unwrittenConfig |= PQ_CONFIG_CCORR;
  }
  if (ret != 0) ALOGE("[PQ_SERVICE] setPQParamWithFilter: DISP_IOCTL_SET_COLOR_REG: ret = %d", ret);
  return ret == 0;
}

// Answers whether the caller should try the unwritten parts again. With a limit of N, the first N
// calls that find unwritten bits answer true, and the next call gives up and drops them.
bool PictureQuality::retryUnwritten() {
  if (m_unwrittenConfig == 0) {
    m_writeRetries = 0;
    return false;
  }
  if (m_writeRetries < PQ_WRITE_RETRIES) {
    m_writeRetries++;
    return true;
  }
  // A device that keeps refusing: logged, and left until the registers change.
  ALOGE("[PQ_SERVICE] setPQParamWithFilter: still refused after %u retries, not retried", PQ_WRITE_RETRIES);
  m_unwrittenConfig = 0;
  return false;
}

void PictureQuality::resumeTransition(const PQOutput& out) {
  // The input is the output in force, so the engine is stepped toward the registers the device
  // already holds.
  TPQTransitionInput inForce;
  memset(&inForce, 0, sizeof inForce);
  memcpy(&inForce.regs, &out.color, sizeof out.color);
  copyCCorrCoef(inForce.regs.CCORR_COEF, out.ccorr);
  inForce.backlight = out.backlight;
  // One-step transitions to the registers in force; a transition the engine
  // was still running when it was switched off runs out its remaining steps.
  const int brightToDark = m_TransitionProcess->GetBrightToDarkStep();
  const int darkToBright = m_TransitionProcess->GetDarkToBrightStep();
  m_TransitionProcess->SetBrightToDarkStep(1);
  m_TransitionProcess->SetDarkToBrightStep(1);
  TPQTransitionOutput shown;
  // Capped at 64 steps so that an engine that never reports finished cannot hold the worker.
  for (int i = 0; i < kMaxTransitionSteps; i++) {
    m_TransitionProcess->onCalculate(inForce, &shown);
    if (m_TransitionProcess->isFinished() == 1) break;
  }
  m_TransitionProcess->SetBrightToDarkStep(brightToDark);
  m_TransitionProcess->SetDarkToBrightStep(darkToBright);
}

int PictureQuality::enablePQEvent(bool enable) {
  // m_eventEnabled changes only when the ioctl succeeds, so after a failure the next call logs the
  // change again and retries it.
  if (enable != m_eventEnabled) ALOGD("[PQ_SERVICE]enablePQEvent: %d -> %d", m_eventEnabled, enable);
  int32_t value = enable ? 1 : 0;
  int ret = kv_dev_ioctl(m_drvFd, DISP_IOCTL_CCORR_EVENTCTL, &value);
  if (ret != 0) {
    ALOGE("DISP_IOCTL_CCORR_EVENTCTL error: %d", ret);
  } else {
    m_eventEnabled = enable;
  }
  return ret;
}

void PictureQuality::refreshDisplay() { enablePQEvent(true); }

void PictureQuality::setForceTransitionStep(int step) {
  // 0 is ignored. Any value below 2, including negatives, becomes 1, and a forced step only ever
  // shrinks: with 8 in force, 4 replaces it and 10 is ignored. It is cleared when a transition
  // finishes.
  if (step == 0) return;
  int s = step >= 2 ? step : 1;
  if (m_forceTransitionStep != 0 && s >= m_forceTransitionStep) return;
  m_forceTransitionStep = s;
  ALOGD("[PQ_SERVICE] Set transition step to %d\n", s);
}

void PictureQuality::ClearForceTransitionStep() { m_forceTransitionStep = 0; }

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
