// TPQTransitionProcess: moves the shown registers to a new target in N equal
// steps, one per calculation. Every word of the record (registers, backlight,
// reserved) is interpolated as a signed 32-bit value; step k of N shows
// from + (to - from) * k / N, so step N is the target exactly.
#include <string.h>

#include "pqalgo/PQAlgo.h"

namespace {

// Steps per transition: darkening takes 8 calculations by default, brightening 12.
constexpr int kDefaultBrightToDarkSteps = 8;
constexpr int kDefaultDarkToBrightSteps = 12;
// Step counts stay within 1..60. Setters clamp into this range, while tuning fields and
// customisation settings outside it are rejected.
constexpr int kMinSteps = 1;
constexpr int kMaxSteps = 60;
// 150 words = 148 register words + backlight + reserved.
constexpr int kRecordWords = sizeof(TPQTransitionInput) / sizeof(int32_t);
static_assert(kRecordWords == 150, "a transition record is 150 words");

// Field numbers for setTuningField/getTuningField; kFieldStep can only be read.
enum TuningField { kFieldEnabled = 0, kFieldBrightToDark = 1, kFieldDarkToBright = 2, kFieldStep = 3 };

// The long long parameter lets an unsigned tuning value above INT_MAX keep its value, so it is
// rejected rather than wrapping negative.
bool validSteps(long long steps) { return steps >= kMinSteps && steps <= kMaxSteps; }

// Out-of-range values are clamped rather than refused: 0 becomes 1, 100 becomes 60.
int clampSteps(int steps) {
  if (steps < kMinSteps) return kMinSteps;
  return steps > kMaxSteps ? kMaxSteps : steps;
}

// delta is 64-bit so a span such as INT32_MIN to INT32_MAX cannot overflow. Division truncates
// toward zero: from 0 to 10 with k=3, n=8 gives 3, and from 10 to 0 gives 10 - 3 = 7.
void interpolate(const TPQTransitionInput& from, const TPQTransitionInput& to, int k, int n,
                 TPQTransitionInput* out) {
  int32_t a[kRecordWords], b[kRecordWords], r[kRecordWords];
  memcpy(a, &from, sizeof(a));
  memcpy(b, &to, sizeof(b));
  for (int i = 0; i < kRecordWords; ++i) {
    const int64_t delta = static_cast<int64_t>(b[i]) - a[i];
    r[i] = static_cast<int32_t>(a[i] + delta * k / n);
  }
  memcpy(out, r, sizeof(r));
}

}  // namespace

// The object starts finished with nothing shown, so the first onCalculate takes its input at once.
TPQTransitionProcess::TPQTransitionProcess()
    : mEnabled(false),
      mFinished(1),
      mBrightToDarkStep(kDefaultBrightToDarkSteps),
      mDarkToBrightStep(kDefaultDarkToBrightSteps),
      mStepsDone(0),
      mSteps(0),
      mBrightToDark(nullptr),
      mDarkToBright(nullptr),
      mHaveCurrent(false) {
  memset(&mFrom, 0, sizeof(mFrom));
  memset(&mTarget, 0, sizeof(mTarget));
  memset(&mCurrent, 0, sizeof(mCurrent));
}

bool TPQTransitionProcess::isEnabled() const { return mEnabled; }

void TPQTransitionProcess::setEnabled(bool enabled) { mEnabled = enabled; }

int TPQTransitionProcess::isFinished() const { return mFinished; }

void TPQTransitionProcess::onCalculate(const TPQTransitionInput& in, TPQTransitionOutput* out) {
  if (out == nullptr) return;
  if (!mHaveCurrent) {
    // Nothing is shown yet: the first registers take effect at once.
    mFrom = mTarget = mCurrent = in;
    mHaveCurrent = true;
    mStepsDone = mSteps = 0;
    mFinished = 1;
  } else if (memcmp(&in, &mTarget, sizeof(in)) != 0 && memcmp(&in, &mCurrent, sizeof(in)) == 0) {
    // Back to what is shown already: nothing to move.
    mFrom = mTarget = in;
    mStepsDone = mSteps = 0;
    mFinished = 1;
  } else if (memcmp(&in, &mTarget, sizeof(in)) != 0) {
    // A new target: start from what is shown now, brightening or darkening.
    mFrom = mCurrent;
    mTarget = in;
    // A backlight at or above the one shown counts as brightening and uses the dark-to-bright
    // count; only a lower backlight uses the bright-to-dark count.
    mSteps = clampSteps(in.backlight >= mCurrent.backlight ? mDarkToBrightStep : mBrightToDarkStep);
    mStepsDone = 0;
    mFinished = 0;
  }
  // An input equal to the current target skips every branch and continues the transition in
  // progress. With N=8, calls 1 to 7 interpolate and call 8 shows the target; with N=1 the first
  // call already does.
  if (!mFinished) {
    ++mStepsDone;
    if (mStepsDone >= mSteps) {
      mStepsDone = mSteps;
      // The last step copies the target rather than interpolating, and mStepsDone stays at mSteps
      // until a new target arrives.
      mCurrent = mTarget;
      mFinished = 1;
    } else {
      interpolate(mFrom, mTarget, mStepsDone, mSteps, &mCurrent);
    }
  }
  *out = mCurrent;
}

int TPQTransitionProcess::GetBrightToDarkStep() const { return mBrightToDarkStep; }

int TPQTransitionProcess::GetDarkToBrightStep() const { return mDarkToBrightStep; }

void TPQTransitionProcess::SetBrightToDarkStep(int step) { mBrightToDarkStep = clampSteps(step); }

void TPQTransitionProcess::SetDarkToBrightStep(int step) { mDarkToBrightStep = clampSteps(step); }

// The pointer is kept, not copied. Only settings[0] is read: a value within 1..60 replaces the
// step count, and anything else leaves it unchanged.
void TPQTransitionProcess::AssignPQTransitionRegBrightToDarkTransitionSettings(int* settings) {
  if (settings == nullptr) return;
  mBrightToDark = settings;
  if (validSteps(settings[0])) mBrightToDarkStep = settings[0];
}

void TPQTransitionProcess::AssignPQTransitionRegDarkToBrightTransitionSettings(int* settings) {
  if (settings == nullptr) return;
  mDarkToBright = settings;
  if (validSteps(settings[0])) mDarkToBrightStep = settings[0];
}

// Field 0 takes only 0 or 1. Fields 1 and 2 take 1..60 and refuse other values instead of
// clamping. Any other field returns false.
bool TPQTransitionProcess::setTuningField(int field, unsigned int value) {
  switch (field) {
    case kFieldEnabled:
      if (value > 1) return false;
      mEnabled = value == 1;
      return true;
    case kFieldBrightToDark:
      if (!validSteps(value)) return false;
      mBrightToDarkStep = static_cast<int>(value);
      return true;
    case kFieldDarkToBright:
      if (!validSteps(value)) return false;
      mDarkToBrightStep = static_cast<int>(value);
      return true;
    default:
      return false;  // the current step is read-only
  }
}

// Field 3 reports the steps done in the latest transition: 0 after an immediate change, mSteps
// once finished.
bool TPQTransitionProcess::getTuningField(int field, unsigned int* value) {
  if (value == nullptr) return false;
  switch (field) {
    case kFieldEnabled: *value = mEnabled ? 1u : 0u; return true;
    case kFieldBrightToDark: *value = static_cast<unsigned int>(mBrightToDarkStep); return true;
    case kFieldDarkToBright: *value = static_cast<unsigned int>(mDarkToBrightStep); return true;
    case kFieldStep: *value = static_cast<unsigned int>(mStepsDone); return true;
    default: return false;
  }
}
