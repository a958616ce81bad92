// The calibration file: a saved fit is applied at start-up with accuracy 3;
// absent, short or implausible files start fresh; saves replace the file whole.
#include <sys/stat.h>

#include "magcal_fixture.h"

namespace magcal_test {
namespace {

namespace fs = std::filesystem;

const std::vector<int32_t> kSaved{625, -312, 100, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1600};

TEST_F(MagcalTest, SavedCalibrationIsAppliedWithAccuracyThree) {
  writeCalFile(kSaved, 52);
  bind();
  EXPECT_EQ(625, ofsX);
  EXPECT_EQ(-312, ofsY);
  EXPECT_EQ(100, ofsZ);
  EXPECT_EQ(1, Kxx);
  EXPECT_EQ(1600, fieldRadius);
  EXPECT_EQ(1600, lastR);
  EXPECT_EQ(625, lastHard[0]);

  // (40, 0, -32) uT is (1250, 0, -1000) counts; less the offset, (625, 312, -1100).
  const libSensorData in{1, 40.0f, 0.0f, -32.0f, 0};
  for (int k = 1; k <= 3; ++k) {
    sensorData out{};
    MAG_LIB_API_INTERFACE.doCaliApi(&in, &out);
    EXPECT_EQ(3, out.status) << k;
    EXPECT_FLOAT_EQ(625 / 31.25f * k / 50, out.data[0]);
    EXPECT_FLOAT_EQ(312 / 31.25f * k / 50, out.data[1]);
    EXPECT_FLOAT_EQ(-1100 / 31.25f * k / 50, out.data[2]);
  }
}

TEST_F(MagcalTest, UnusableFileStartsFresh) {
  auto with = [](size_t index, int32_t value) {
    std::vector<int32_t> words = kSaved;
    words[index] = value;
    return words;
  };
  const struct {
    const char* name;
    std::vector<int32_t> words;
    size_t bytes;  // 0 with no words: no file at all
  } cases[] = {
      {"absent", {}, 0},
      {"empty", kSaved, 0},
      {"short", kSaved, 51},
      {"longer than a record", with(12, 1600), 53},
      {"radius above the range", with(12, 2700), 52},
      {"radius below the range", with(12, 900), 52},
      {"centre outside int16", with(0, 40000), 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    magcal_reset_state();
    magcal_clock_ms = fakeClockMs;
    fs::remove(calFile());
    if (!c.words.empty()) writeCalFile(c.words, c.bytes);
    bind();
    EXPECT_EQ(0, ofsX);
    EXPECT_EQ(0, ofsY);
    EXPECT_EQ(0, ofsZ);
    EXPECT_EQ(0, lastStatus);
    EXPECT_EQ(1000, Kxx);
    EXPECT_EQ(1562, fieldRadius);
    EXPECT_EQ(0, lastHard[0]);
    EXPECT_EQ(0, feed({1562, 0, 0}, false).magnetic.status);
    EXPECT_EQ(!c.words.empty(), fs::exists(calFile())) << "the file is left as it was";
  }
}

CalibrationRecord fit(int32_t x, int32_t radius) {
  CalibrationRecord r{};
  r.center[0] = x;
  r.matrix[0] = r.matrix[4] = r.matrix[8] = 1;
  r.radius = radius;
  return r;
}

TEST_F(MagcalTest, SaveReplacesTheFileWhole) {
  writeCalFile(std::vector<int32_t>(20, -1), 80);  // an old, longer file
  std::ofstream(calFile() + ".tmp") << "left over from a crash";
  CalibrationRecord r = fit(-77, 1500);
  ASSERT_TRUE(storeCalibrationToFile(&r));
  size_t size = 0;
  EXPECT_EQ((std::vector<int32_t>{-77, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1500}), readCalFile(&size));
  EXPECT_EQ(52u, size);
  EXPECT_EQ(std::vector<std::string>{"wex.json"}, calFolder());
  struct stat st;
  ASSERT_EQ(0, stat(calFile().c_str(), &st));
  EXPECT_EQ(0u, st.st_mode & 0113) << "at most rw-rw-r--";
}

TEST_F(MagcalTest, FailedSaveKeepsWhatWasThere) {
  CalibrationRecord r = fit(5, 1500);
  // The file's place is taken by a folder: the rename fails, the temporary goes.
  fs::create_directory(calFile());
  EXPECT_FALSE(storeCalibrationToFile(&r));
  EXPECT_TRUE(fs::is_directory(calFile()));
  EXPECT_EQ(std::vector<std::string>{"wex.json"}, calFolder());

  // No calibration folder: nothing is created, the save is skipped.
  fs::remove_all(host("/vendor/nvcfg/sensor"));
  EXPECT_FALSE(storeCalibrationToFile(&r));
  EXPECT_FALSE(fs::exists(host("/vendor/nvcfg/sensor")));
}

}  // namespace
}  // namespace magcal_test
