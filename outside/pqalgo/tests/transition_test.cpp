// TPQTransitionProcess: from the registers shown to a new target in N steps,
// N chosen by the direction of the backlight.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "pqalgo/PQAlgo.h"

namespace {

// This counts whole 32-bit words; words and record treat each record as an array of int32_t.
constexpr int kWords = sizeof(TPQTransitionInput) / 4;

std::vector<int32_t> words(const TPQTransitionInput& r) {
  std::vector<int32_t> w(kWords);
  memcpy(w.data(), &r, sizeof(r));
  return w;
}

// A record whose every word is base + scale * i, with the given backlight.
TPQTransitionInput record(int32_t base, int32_t scale, int32_t backlight) {
  // With scale 0 every word equals base; the backlight word is then overwritten, and it is
  // interpolated like any other word on the path.
  int32_t w[kWords];
  for (int i = 0; i < kWords; ++i) w[i] = base + scale * i;
  TPQTransitionInput r;
  memcpy(&r, w, sizeof(r));
  r.backlight = backlight;
  return r;
}

class Transition : public ::testing::Test {
 protected:
  TPQTransitionOutput step(const TPQTransitionInput& in) {
    TPQTransitionOutput out;
    // The 0xA5 fill makes any output word that onCalculate leaves unwritten fail the comparisons.
    memset(&out, 0xA5, sizeof(out));
    engine.onCalculate(in, &out);
    return out;
  }
  unsigned field(int f) {
    // 0xDEAD stays only if getTuningField writes nothing.
    unsigned v = 0xDEAD;
    EXPECT_TRUE(engine.getTuningField(f, &v)) << f;
    return v;
  }
  // Runs from `from` (shown) to `to`, checking each of n steps against the
  // linear path (truncating towards zero) and the finished flag.
  void expectPath(const TPQTransitionInput& from, const TPQTransitionInput& to, int n) {
    const std::vector<int32_t> a = words(from), b = words(to);
    for (int k = 1; k <= n; ++k) {
      const std::vector<int32_t> shown = words(step(to));
      for (int i = 0; i < kWords; ++i) {
        // This is computed in int64_t so that the difference between INT32_MAX and INT32_MIN fits,
        // and the division truncates towards zero; for that pair at step 1 of 12, 4294967295 / 12
        // = 357913941, which gives -1789569707.
        const int64_t expected = a[i] + (static_cast<int64_t>(b[i]) - a[i]) * k / n;
        ASSERT_EQ(shown[i], expected) << "step " << k << " of " << n << ", word " << i;
      }
      // isFinished returns an int: 0 on every step but the last, then 1.
      ASSERT_EQ(engine.isFinished(), k == n ? 1 : 0) << "step " << k << " of " << n;
      // Field 3 counts the steps taken towards the current target, starting at 1 on the first
      // step.
      ASSERT_EQ(field(3), static_cast<unsigned>(k));
    }
    // At the target it stays there.
    EXPECT_EQ(words(step(to)), b);
    EXPECT_EQ(engine.isFinished(), 1);
  }

  TPQTransitionProcess engine;
};

TEST_F(Transition, StartsDisabledWithEightAndTwelveSteps) {
  EXPECT_FALSE(engine.isEnabled());
  EXPECT_EQ(engine.GetBrightToDarkStep(), 8);
  EXPECT_EQ(engine.GetDarkToBrightStep(), 12);
  engine.setEnabled(true);
  EXPECT_TRUE(engine.isEnabled());
  engine.setEnabled(false);
  // Field 0 acts as the enable flag: writing 1 turns it back on, while 2 is rejected and leaves it
  // on.
  ASSERT_TRUE(engine.setTuningField(0, 1));
  EXPECT_TRUE(engine.isEnabled());
  EXPECT_FALSE(engine.setTuningField(0, 2));
  EXPECT_TRUE(engine.isEnabled());
}

TEST_F(Transition, FirstCalculationShowsItsInputAtOnce) {
  const TPQTransitionInput a = record(100, 7, 500);
  // With nothing shown yet there is no start to interpolate from, so the first input appears whole
  // and the engine reports finished.
  EXPECT_EQ(words(step(a)), words(a));
  EXPECT_EQ(engine.isFinished(), 1);
}

TEST_F(Transition, ReachesTheTargetExactlyAtTheLastStep) {
  // The target's backlight compared with the shown one picks the count: 900 over 100 uses 12, 100
  // under 900 uses 8, equal backlights use 12, and the extreme case spans the full int32 range.
  const struct {
    const char* what;
    TPQTransitionInput from, to;
    int steps;
  } cases[] = {
      {"brighter: dark-to-bright steps", record(0, 1, 100), record(1000, 3, 900), 12},
      {"darker: bright-to-dark steps", record(1000, 3, 900), record(0, 1, 100), 8},
      {"same backlight counts as brighter", record(10, 0, 300), record(-2000, -5, 300), 12},
      {"extreme words", record(INT32_MIN, 0, 0), record(INT32_MAX, 0, 0), 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPQTransitionProcess fresh;
    // Assigning a fresh engine resets the shown registers, so step(c.from) shows c.from at once
    // and each path starts from it.
    engine = fresh;
    step(c.from);
    expectPath(c.from, c.to, c.steps);
  }
}

TEST_F(Transition, IntermediateStepsTruncateTowardsZero) {
  // Backlight 900 to 100 is darker, so 8 steps of 10 * k / 8 give 1.25, 2.5, 3.75 and so on,
  // truncated to 1, 2, 3; the next target at 900 is brighter, so 12 steps lead from 10 back to
  // -10.
  step(record(0, 0, 900));
  std::vector<int32_t> down;
  for (int k = 0; k < 8; ++k) down.push_back(step(record(10, 0, 100)).regs.GLOBAL_SAT);
  EXPECT_EQ(down, (std::vector<int32_t>{1, 2, 3, 5, 6, 7, 8, 10}));
  std::vector<int32_t> up;
  for (int k = 0; k < 12; ++k) up.push_back(step(record(-10, 0, 900)).regs.GLOBAL_SAT);
  // 10 - 20k/12: the decreasing path truncates towards zero as well.
  EXPECT_EQ(up, (std::vector<int32_t>{9, 7, 5, 4, 2, 0, -1, -3, -5, -6, -8, -10}));
}

TEST_F(Transition, NewTargetMidwayStartsFromTheShownRegisters) {
  step(record(0, 2, 100));
  const TPQTransitionInput b = record(1200, 4, 900);
  TPQTransitionOutput shown{};
  // After 5 of 12 steps the shown backlight is 100 + 800 * 5 / 12 = 433, so the next target at 400
  // counts as darker.
  for (int k = 0; k < 5; ++k) shown = step(b);
  ASSERT_EQ(engine.isFinished(), 0);
  // Darker than what is shown: the bright-to-dark count applies.
  expectPath(shown, record(-600, 1, 400), 8);
}

TEST_F(Transition, BackToTheShownRegistersFinishesAtOnce) {
  const TPQTransitionInput a = record(0, 2, 100);
  step(a);
  // One step towards the new target leaves an intermediate record; asking for exactly that record
  // then ends the transition at once with no change.
  const TPQTransitionOutput shown = step(record(1200, 4, 900));
  ASSERT_EQ(engine.isFinished(), 0);
  EXPECT_EQ(words(step(shown)), words(shown));
  EXPECT_EQ(engine.isFinished(), 1);
}

TEST_F(Transition, StepCountsFromTheSettingsTables) {
  // Only word 0, the step count, is set; the other 15 words stay zero.
  int brightToDark[16] = {5};
  int darkToBright[16] = {20};
  engine.AssignPQTransitionRegBrightToDarkTransitionSettings(brightToDark);
  engine.AssignPQTransitionRegDarkToBrightTransitionSettings(darkToBright);
  EXPECT_EQ(engine.GetBrightToDarkStep(), 5);
  EXPECT_EQ(engine.GetDarkToBrightStep(), 20);

  // Absent tables and counts outside 1..60 leave the counts alone.
  int zero[16] = {0};
  // Null, 0 and 61 are each ignored, so the counts 5 and 20 survive.
  int tooMany[16] = {61};
  engine.AssignPQTransitionRegBrightToDarkTransitionSettings(nullptr);
  engine.AssignPQTransitionRegDarkToBrightTransitionSettings(nullptr);
  engine.AssignPQTransitionRegBrightToDarkTransitionSettings(zero);
  engine.AssignPQTransitionRegDarkToBrightTransitionSettings(tooMany);
  EXPECT_EQ(engine.GetBrightToDarkStep(), 5);
  EXPECT_EQ(engine.GetDarkToBrightStep(), 20);

  // a to b raises the backlight from 100 to 800 and takes 20 steps; b back to a lowers it and
  // takes 5. The first path ends finished at b, so the second one starts there.
  const TPQTransitionInput a = record(0, 1, 100), b = record(400, 2, 800);
  step(a);
  expectPath(a, b, 20);
  expectPath(b, a, 5);
}

TEST_F(Transition, SetStepKeepsAtLeastOneStep) {
  // Counts below 1 become 1 and counts above 60 become 60.
  const struct {
    int given, kept;
  } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {3, 3}, {60, 60}, {100, 60}};
  for (const auto& c : cases) {
    engine.SetBrightToDarkStep(c.given);
    engine.SetDarkToBrightStep(c.given);
    EXPECT_EQ(engine.GetBrightToDarkStep(), c.kept) << c.given;
    EXPECT_EQ(engine.GetDarkToBrightStep(), c.kept) << c.given;
  }
  // Clamped to 1, a brighter target (backlight 100 to 200) is reached in a single step.
  engine.SetDarkToBrightStep(0);
  const TPQTransitionInput a = record(0, 1, 100), b = record(50, 1, 200);
  step(a);
  expectPath(a, b, 1);
}

TEST_F(Transition, TuningFields) {
  // The defaults are field 0 disabled, fields 1 and 2 holding the bright-to-dark and
  // dark-to-bright counts 8 and 12, and field 3 holding the step counter at 0.
  EXPECT_EQ(field(0), 0u);
  EXPECT_EQ(field(1), 8u);
  EXPECT_EQ(field(2), 12u);
  EXPECT_EQ(field(3), 0u);
  const struct {
    int field;
    unsigned value;
    bool accepted;
  } writes[] = {{0, 1, true}, {1, 30, true}, {2, 1, true}, {1, 0, false}, {2, 61, false},
                {3, 2, false}, {4, 0, false}, {-1, 0, false}};
  // Field 3 is read-only, and fields 4 and -1 are out of range; counts of 0 and 61 are refused, so
  // only the first three writes take effect.
  for (const auto& w : writes) {
    EXPECT_EQ(engine.setTuningField(w.field, w.value), w.accepted) << w.field << "=" << w.value;
  }
  EXPECT_TRUE(engine.isEnabled());
  EXPECT_EQ(engine.GetBrightToDarkStep(), 30);
  EXPECT_EQ(engine.GetDarkToBrightStep(), 1);
  unsigned value = 7;
  // A refused read leaves the 7 in place; a null output pointer is refused even for field 1.
  EXPECT_FALSE(engine.getTuningField(4, &value));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(engine.getTuningField(1, nullptr));
}

}  // namespace
