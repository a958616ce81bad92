/*
 * Tests the imucalib C API against the still-period rules in imucalib.h. The fixture resets both
 * sensors in SetUp, and its helpers feed n samples of a constant reading at 100 Hz with Gaussian
 * noise. The noise comes from a fixed-seed generator, so every run sees the same sequence. Helpers
 * keep only the last output and accuracy; tests compare those, and the parameters read back,
 * against the expected grades. The library state is process-wide, so table-driven tests call SetUp
 * or the init calls again for each row to start from fresh state.
 */
#include <imucalib.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>

namespace {

using Vec = std::array<float, 3>;

constexpr int32_t kStepNs = 10'000'000;  // 100 Hz
constexpr float kGravity = 9.80665f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const Vec kZero{0, 0, 0};

// Truncating sample count for a span of still time: 1.5 s at 10 ms steps gives 150.
int samplesFor(double seconds, int32_t dtNs = kStepNs) { return static_cast<int>(seconds * 1e9 / dtNs); }

// accuracy starts at -1, a value neither run call ever writes, so a Result fed no samples stands
// out.
struct Result {
  Vec out{};
  int32_t accuracy = -1;
};

// Both sensors start from a fresh state; every test owns the library state.
class ImuCalib : public ::testing::Test {
 protected:
  // A zero slope and intercept make the gyro temperature model remove nothing. A zero
  // accelerometer bias passes readings through unchanged.
  void SetUp() override {
    ASSERT_EQ(0, Gyro_init_calibration(kZero.data(), kZero.data()));
    ASSERT_EQ(0, Acc_init_calibration(kZero.data()));
  }

  // A standard deviation of 0.003 keeps noise far inside the 0.05 rad/s gyro band and the 0.3
  // m/s^2 accelerometer band, so a noisy constant reading stays still.
  Vec noisy(const Vec& v) {
    return {v[0] + noise_(rng_), v[1] + noise_(rng_), v[2] + noise_(rng_)};
  }

  // Feeds n noisy samples of a constant rate; returns the last result.
  Result gyroStill(int n, const Vec& rate, float temperature = 25, int32_t dt = kStepNs) {
    // Return codes are ignored. The result is the state after the whole run.
    Result r;
    for (int i = 0; i < n; ++i) {
      const Vec in = noisy(rate);
      Gyro_run_calibration(dt, in.data(), r.out.data(), &r.accuracy, temperature);
    }
    return r;
  }

  Result accStill(int n, const Vec& a, int32_t dt = kStepNs) {
    Result r;
    for (int i = 0; i < n; ++i) {
      const Vec in = noisy(a);
      Acc_run_calibration(dt, in.data(), r.out.data(), &r.accuracy);
    }
    return r;
  }

  // Only the bias is wanted, but the call refuses null pointers, so slope and intercept are
  // fetched too.
  static Vec gyroBias() {
    Vec bias, slope, intercept;
    Gyro_get_calibration_parameter(bias.data(), slope.data(), intercept.data());
    return bias;
  }

  static void expectNear(const Vec& want, const Vec& got, float tol) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(want[i], got[i], tol) << "axis " << i;
  }

  // Seed 42 fixes the noise, and with it every threshold outcome.
  std::mt19937 rng_{42};
  std::normal_distribution<float> noise_{0.0f, 0.003f};
};

// ---- Gyroscope ----

TEST_F(ImuCalib, GyroBiasConvergesWhileStill) {
  // 5 s of stillness passes the 4 s needed for grade 3. The held bias is the period's mean, within
  // 0.001 of the offset, and the output is left with noise only.
  const Vec offset{0.02f, -0.015f, 0.01f};
  const Result r = gyroStill(samplesFor(5), offset);
  expectNear(offset, gyroBias(), 0.001f);
  expectNear(kZero, r.out, 0.015f);
  EXPECT_EQ(3, r.accuracy);
}

TEST_F(ImuCalib, GyroAccuracyGradesUpWithStillTime) {
  struct Checkpoint {
    double seconds;  // still time reached
    int32_t accuracy;
  };
  // Checkpoints are cumulative still time. Each step feeds only the missing samples, e.g. 150 - 50
  // = 100 for 1.5 s. The period carries on across calls. 0.5 s is below the 1 s needed for grade
  // 1, and 8 s stays at the top grade, 3.
  const Checkpoint table[] = {{0.5, 0}, {1.5, 1}, {3.0, 2}, {4.5, 3}, {8.0, 3}};
  const Vec offset{0.01f, 0.01f, -0.01f};
  int fed = 0;
  for (const Checkpoint& c : table) {
    const int n = samplesFor(c.seconds) - fed;
    fed += n;
    EXPECT_EQ(c.accuracy, gyroStill(n, offset).accuracy) << "after " << c.seconds << " s";
  }
}

TEST_F(ImuCalib, GyroMotionHoldsEstimateUntilAsSettledAgain) {
  const Vec first{0.02f, 0.0f, -0.02f};
  gyroStill(samplesFor(5), first);
  // One extra sample reads back grade 3 before the held bias is recorded.
  ASSERT_EQ(3, gyroStill(1, first).accuracy);
  const Vec held = gyroBias();

  // A turn: the rate swings far outside the stillness band.
  for (int i = 0; i < 100; ++i) {
    // The rate swings up to 1.5 rad/s, far outside the 0.05 band, so no still period reaches 1 s.
    // A grade-0 estimate never replaces the held one. With a zero temperature model, the output is
    // the input minus the held bias to within 1e-6.
    const Vec in{0.0f, 1.5f * std::sin((i + 1) * 0.1f), 0.0f};
    Result r;
    Gyro_run_calibration(kStepNs, in.data(), r.out.data(), &r.accuracy, 25);
    EXPECT_EQ(3, r.accuracy);
    expectNear({in[0] - held[0], in[1] - held[1], in[2] - held[2]}, r.out, 1e-6f);
  }
  EXPECT_EQ(held, gyroBias());

  // A new still period replaces the held bias only once it has lasted as long.
  const Vec second{-0.03f, 0.01f, 0.0f};
  // 3 s of stillness earns only grade 2, below the held grade 3, so the held bias stays. 1.5 s
  // more makes 4.5 s, grade 3, and the new mean replaces it.
  gyroStill(samplesFor(3), second);
  EXPECT_EQ(held, gyroBias());
  const Result r = gyroStill(samplesFor(1.5), second);
  expectNear(second, gyroBias(), 0.001f);
  EXPECT_EQ(3, r.accuracy);
}

TEST_F(ImuCalib, GyroSteadyRotationIsNotABias) {
  // 0.5 rad/s stays within the band around itself, so the period is still and gets graded. But its
  // mean exceeds the 0.1 rad/s bias limit, so the bias stays zero, accuracy stays 0, and the
  // rotation passes through.
  const Vec turning{0.0f, 0.0f, 0.5f};
  const Result r = gyroStill(samplesFor(6), turning);
  EXPECT_EQ(kZero, gyroBias());
  EXPECT_EQ(0, r.accuracy);
  expectNear(turning, r.out, 0.015f);
}

TEST_F(ImuCalib, GyroTemperatureModelAppliedBeforeTheBias) {
  const Vec slope{0.001f, -0.002f, 0.0005f};
  const Vec intercept{0.01f, 0.02f, -0.03f};
  ASSERT_EQ(0, Gyro_init_calibration(slope.data(), intercept.data()));
  const Vec offset{0.005f, -0.01f, 0.015f};
  // Same per-axis formula the library subtracts: slope * t + intercept.
  auto model = [&](float t, int i) { return slope[i] * t + intercept[i]; };

  // The device warms from 25 to 35 degrees while still: the rate follows the model.
  Result r;
  const int n = samplesFor(6);
  for (int k = 0; k < n; ++k) {
    // The temperature ramps from 25 to 35 over 600 samples; axis 1's slope of -0.002 moves the raw
    // rate by -0.02. The model is removed before the still test, so the corrected rate stays at
    // the offset and the period never breaks.
    const float t = 25.0f + 10.0f * k / n;
    const Vec in = noisy({model(t, 0) + offset[0], model(t, 1) + offset[1], model(t, 2) + offset[2]});
    Gyro_run_calibration(kStepNs, in.data(), r.out.data(), &r.accuracy, t);
    // No bias is held yet on the first sample, so only the model is subtracted.
    if (k == 0) {  // no bias yet: only the model is removed
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(in[i] - model(t, i), r.out[i], 1e-6f);
    }
  }
  EXPECT_EQ(3, r.accuracy);
  expectNear(offset, gyroBias(), 0.001f);
  expectNear(kZero, r.out, 0.015f);

  Vec bias, gotSlope, gotIntercept;
  ASSERT_EQ(0, Gyro_get_calibration_parameter(bias.data(), gotSlope.data(), gotIntercept.data()));
  EXPECT_EQ(slope, gotSlope);
  EXPECT_EQ(intercept, gotIntercept);
}

TEST_F(ImuCalib, GyroInitClearsTheRunningBias) {
  const Vec offset{0.02f, 0.02f, 0.02f};
  // 5 s of stillness at 0.02 leaves a nonzero held bias, which re-init must zero.
  gyroStill(samplesFor(5), offset);
  ASSERT_NE(kZero, gyroBias());

  const Vec intercept{0.001f, 0.002f, 0.003f};
  ASSERT_EQ(0, Gyro_init_calibration(kZero.data(), intercept.data()));
  EXPECT_EQ(kZero, gyroBias());
  Result r;
  // After re-init, this first sample starts a new period at grade 0. With a zero slope and a zero
  // bias, the output is the offset minus the intercept.
  Gyro_run_calibration(kStepNs, offset.data(), r.out.data(), &r.accuracy, 25);
  EXPECT_EQ(0, r.accuracy);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(offset[i] - intercept[i], r.out[i]);
}

// ---- Accelerometer ----

TEST_F(ImuCalib, AccBiasSubtractedAndGradedAgainstGravity) {
  // Each row re-inits with its own bias. 30 samples span 0.29 s of stillness, below the 0.5 s
  // settle time, so accuracy stays 0. One more second grades the corrected magnitude's distance
  // from gravity: 0.4 gives 2, 0.8 gives 1, 1.5 gives 0. In the last row the bias cancels the 1.5
  // offset, giving 3.
  struct Row {
    const char* name;
    Vec bias;
    Vec reading;  // still, z axis up
    int32_t accuracy;
  };
  const Row table[] = {
      {"exact", kZero, {0, 0, kGravity}, 3},
      {"off by 0.4", kZero, {0, 0, kGravity + 0.4f}, 2},
      {"off by 0.8", kZero, {0, 0, kGravity - 0.8f}, 1},
      {"off by 1.5", kZero, {0, 0, kGravity + 1.5f}, 0},
      {"bias removes the error", {0.3f, -0.2f, 1.5f}, {0.3f, -0.2f, kGravity + 1.5f}, 3},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(0, Acc_init_calibration(row.bias.data()));
    EXPECT_EQ(0, accStill(samplesFor(0.3), row.reading).accuracy);  // not settled yet
    EXPECT_EQ(row.accuracy, accStill(samplesFor(1), row.reading).accuracy);

    // The same array serves as in and out, which checks that out may alias in.
    Vec v = row.reading;  // out may alias in
    int32_t accuracy = -1;
    Acc_run_calibration(kStepNs, v.data(), v.data(), &accuracy);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(row.reading[i] - row.bias[i], v[i]);
    Vec got;
    ASSERT_EQ(0, Acc_get_calibration_parameter(got.data()));
    EXPECT_EQ(row.bias, got);
  }
}

TEST_F(ImuCalib, AccMotionHoldsTheGradeAndInitClearsIt) {
  const Vec flat{0, 0, kGravity};
  // 1 s flat grades 3. The shaking x axis flips between +3 and -3, a jump of 6 against the 0.3
  // band, so nothing stays still: the grade holds at 3, and the zero bias passes the input
  // through. Init then clears the grade, and a single sample cannot settle.
  ASSERT_EQ(3, accStill(samplesFor(1), flat).accuracy);
  for (int i = 0; i < 200; ++i) {  // shaking: |a| far from gravity, never still
    const Vec in{3.0f * (i % 2 ? 1 : -1), 0, kGravity + 4.0f};
    Result r;
    Acc_run_calibration(kStepNs, in.data(), r.out.data(), &r.accuracy);
    ASSERT_EQ(3, r.accuracy) << "sample " << i;
    EXPECT_EQ(in, r.out);
  }
  ASSERT_EQ(0, Acc_init_calibration(kZero.data()));
  EXPECT_EQ(0, accStill(1, flat).accuracy);
}

// ---- Both ----

// Still time is accumulated from dt: none for dt <= 0, and a gap restarts it.
// Each row's time step alternates with 10 ms steps.
TEST_F(ImuCalib, TimeStepDrivesStillTime) {
  // Each row alternates its dt with 10 ms steps, 300 times. Zero or negative dt adds nothing,
  // leaving 300 × 10 ms = 3 s: gyro grade 2 (grade 3 needs 4 s), while the accelerometer needs
  // only 0.5 s. 0.9 s stays under the 1 s gap limit. 1.5 s exceeds it, so each period lasts only
  // 10 ms and both sensors read 0.
  struct Row {
    const char* name;
    int32_t dt;
    int32_t gyroAccuracy;  // after 600 still samples
    int32_t accAccuracy;
  };
  const Row table[] = {
      {"10 ms", kStepNs, 3, 3},
      {"0.9 s", 900'000'000, 3, 3},
      {"zero", 0, 2, 3},  // 3 s of 10 ms steps
      {"negative", -kStepNs, 2, 3},
      {"most negative", std::numeric_limits<int32_t>::min(), 2, 3},
      {"gap of 1.5 s", 1'500'000'000, 0, 0},
  };
  const Vec rate{0.01f, 0, 0};
  const Vec flat{0, 0, kGravity};
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    SetUp();
    Result gyro, acc;
    for (int i = 0; i < 300; ++i) {
      gyro = gyroStill(1, rate, 25, row.dt);
      gyro = gyroStill(1, rate, 25, kStepNs);
      acc = accStill(1, flat, row.dt);
      acc = accStill(1, flat, kStepNs);
    }
    EXPECT_EQ(row.gyroAccuracy, gyro.accuracy);
    EXPECT_EQ(row.accAccuracy, acc.accuracy);
  }
}

TEST_F(ImuCalib, NonFiniteSamplePassesThroughAndChangesNothing) {
  struct Row {
    const char* name;
    Vec in;
    float temperature;
    float slope;  // temperature model slope, all axes
  };
  // In the last row the init slope of 1e25 is allowed, and still samples use temperature 0. The
  // bad sample's 1e25 × 1e10 = 1e35 pushes the model past 1e30.
  const Row table[] = {
      {"NaN axis", {0.01f, kNaN, 0}, 25, 0},
      {"+inf axis", {kInf, 0, 0}, 25, 0},
      {"-inf axis", {0, 0, -kInf}, 25, 0},
      {"beyond 1e30", {0, 2e30f, 0}, 25, 0},
      {"NaN temperature", {0.01f, 0, 0}, kNaN, 0},
      {"infinite temperature", {0.01f, 0, 0}, kInf, 0},
      {"model out of range", {0.01f, 0, 0}, 1e10f, 1e25f},
  };
  const Vec rate{0.01f, 0.0f, 0.0f};
  const Vec flat{0, 0, kGravity};
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    const Vec slope{row.slope, row.slope, row.slope};
    ASSERT_EQ(0, Gyro_init_calibration(slope.data(), kZero.data()));
    ASSERT_EQ(0, Acc_init_calibration(kZero.data()));
    // 1.95 s still: grade 1 now, grade 2 at 2 s unless the still period restarts.
    const int n = samplesFor(1.95);
    ASSERT_EQ(1, gyroStill(n, rate, 0).accuracy);
    accStill(n, flat);
    const Vec bias = gyroBias();

    Result r;
    EXPECT_EQ(0, Gyro_run_calibration(kStepNs, row.in.data(), r.out.data(), &r.accuracy,
                                      row.temperature));
    EXPECT_EQ(0, r.accuracy);
    // memcmp rather than ==, because a NaN never compares equal to itself. The output must match
    // the input bit for bit.
    EXPECT_EQ(0, std::memcmp(row.in.data(), r.out.data(), sizeof r.out));
    EXPECT_EQ(bias, gyroBias());
    EXPECT_EQ(2, gyroStill(samplesFor(0.1), rate, 0).accuracy);

    // Only rows whose fault is in the sample itself apply to the accelerometer. It must also pass
    // that sample through with accuracy 0, and the next flat sample reports the held grade 3
    // again.
    if (std::isfinite(row.temperature) && row.slope == 0) {  // a bad accelerometer sample
      Result a;
      EXPECT_EQ(0, Acc_run_calibration(kStepNs, row.in.data(), a.out.data(), &a.accuracy));
      EXPECT_EQ(0, a.accuracy);
      EXPECT_EQ(0, std::memcmp(row.in.data(), a.out.data(), sizeof a.out));
      EXPECT_EQ(3, accStill(1, flat).accuracy);
    }
  }
}

// Refused calls return -1 and write nothing.
TEST_F(ImuCalib, NullPointersAndNonFiniteParametersRefused) {
  // 0.5 everywhere makes the final reads show whether any refused call reset state. The 7s in a,
  // b, c and accuracy reveal any write by a refused call.
  const Vec in{0.1f, 0.2f, 0.3f};
  const Vec slope{0.5f, 0.5f, 0.5f};
  const Vec bad{0, kNaN, 0};
  ASSERT_EQ(0, Gyro_init_calibration(slope.data(), slope.data()));
  ASSERT_EQ(0, Acc_init_calibration(slope.data()));
  Vec a{7, 7, 7}, b{7, 7, 7}, c{7, 7, 7};
  int32_t accuracy = 7;
  // Each entry passes exactly one null pointer or one non-finite init parameter; its other
  // arguments are valid.
  const std::function<int()> table[] = {
      [&] { return Gyro_run_calibration(kStepNs, nullptr, a.data(), &accuracy, 25); },
      [&] { return Gyro_run_calibration(kStepNs, in.data(), nullptr, &accuracy, 25); },
      [&] { return Gyro_run_calibration(kStepNs, in.data(), a.data(), nullptr, 25); },
      [&] { return Acc_run_calibration(kStepNs, nullptr, a.data(), &accuracy); },
      [&] { return Acc_run_calibration(kStepNs, in.data(), nullptr, &accuracy); },
      [&] { return Acc_run_calibration(kStepNs, in.data(), a.data(), nullptr); },
      [&] { return Gyro_get_calibration_parameter(nullptr, b.data(), c.data()); },
      [&] { return Gyro_get_calibration_parameter(a.data(), nullptr, c.data()); },
      [&] { return Gyro_get_calibration_parameter(a.data(), b.data(), nullptr); },
      [&] { return Acc_get_calibration_parameter(nullptr); },
      [&] { return Gyro_init_calibration(nullptr, in.data()); },
      [&] { return Gyro_init_calibration(in.data(), nullptr); },
      [&] { return Gyro_init_calibration(bad.data(), in.data()); },
      [&] { return Gyro_init_calibration(in.data(), bad.data()); },
      [&] { return Acc_init_calibration(nullptr); },
      [&] { return Acc_init_calibration(bad.data()); },
  };
  for (size_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(-1, table[i]());
    EXPECT_EQ((Vec{7, 7, 7}), a);
    EXPECT_EQ((Vec{7, 7, 7}), b);
    EXPECT_EQ((Vec{7, 7, 7}), c);
    EXPECT_EQ(7, accuracy);
  }
  // The model and bias set at the start must survive every refused init.
  Vec bias, gotSlope, gotIntercept;
  ASSERT_EQ(0, Gyro_get_calibration_parameter(bias.data(), gotSlope.data(), gotIntercept.data()));
  EXPECT_EQ(slope, gotSlope);
  EXPECT_EQ(slope, gotIntercept);
  ASSERT_EQ(0, Acc_get_calibration_parameter(bias.data()));
  EXPECT_EQ(slope, bias);
}

// The module runs samples on its polling thread while request threads init and get.
TEST_F(ImuCalib, RunConcurrentWithInitAndGet) {
  // The poller runs 5000 sample pairs while this thread alternates inits between two slopes and
  // reads back. Init and get hold the same mutex, so a read returns one slope whole, never a mix
  // of axes. Means beyond 0.1 are never taken as bias, so the held bias stays within 0.1.
  const Vec slopeA{0.001f, 0.001f, 0.001f};
  const Vec slopeB{0.002f, 0.002f, 0.002f};
  std::thread poller([] {
    const Vec rate{0.01f, 0, 0};
    const Vec flat{0, 0, kGravity};
    Vec out;
    int32_t accuracy;
    for (int i = 0; i < 5000; ++i) {
      Gyro_run_calibration(kStepNs, rate.data(), out.data(), &accuracy, 25);
      // An ASSERT failure returns only from the lambda, ending the poller early; the failure is
      // still recorded.
      ASSERT_TRUE(accuracy >= 0 && accuracy <= 3);
      Acc_run_calibration(kStepNs, flat.data(), out.data(), &accuracy);
      ASSERT_TRUE(accuracy >= 0 && accuracy <= 3);
    }
  });
  for (int i = 0; i < 500; ++i) {
    const Vec& slope = i % 2 ? slopeA : slopeB;
    Gyro_init_calibration(slope.data(), kZero.data());
    Acc_init_calibration(kZero.data());
    Vec bias, gotSlope, gotIntercept;
    Gyro_get_calibration_parameter(bias.data(), gotSlope.data(), gotIntercept.data());
    EXPECT_TRUE(gotSlope == slopeA || gotSlope == slopeB);
    EXPECT_LE(std::fabs(bias[0]), 0.1f);
  }
  // The thread must be joined before it is destroyed, since destroying a joinable std::thread
  // calls std::terminate.
  poller.join();
}

}  // namespace
