// ota-result-tool as a process: the flag word of the "para" partition becomes
// "ro.vorna.otaupdate" once, over the boots of a simulated handset.
#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/handset.h"
#include "sim/program.h"

namespace {

constexpr const char* kPara = "/dev/block/platform/bootdevice/by-name/para";
constexpr size_t kFlagOffset = 2560;

class OtaResultTool : public ::testing::Test {
 protected:
  // Also called by a table of cases for a fresh handset per case.
  void SetUp() override {
    handset_.reset();  // the old one restores KV_ROOT first
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_NE(handset_, nullptr) << error;
  }

  // A partition of `size` bytes of a pattern, with `word` at the flag offset
  // (little-endian) when it fits.
  void writePartition(int32_t word, size_t size = 4096) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    for (size_t i = 0; i < 4 && kFlagOffset + i < size; ++i)
      bytes[kFlagOffset + i] = static_cast<char>(static_cast<uint32_t>(word) >> (8 * i));
    ASSERT_TRUE(handset_->writeFile(kPara, bytes));
    original_ = bytes;
  }

  std::string partition() const {
    std::ifstream in(handset_->hostPath(kPara), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  int32_t word() const {
    std::string bytes = partition();
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(kFlagOffset + i))) << (8 * i);
    return static_cast<int32_t>(v);
  }

  // Runs the tool once; its exit code, its log in *log.
  int run(std::string* log = nullptr) {
    const std::string file = handset_->root() + "/ota" + std::to_string(++runs_) + ".log";
    int code = kv::sim::runProgram(KV_OTA_TOOL, {}, file);
    if (log) {
      std::ifstream in(file);
      log->assign(std::istreambuf_iterator<char>(in), {});
    }
    return code;
  }

  static std::string property() {
    char value[PROPERTY_VALUE_MAX];
    property_get("ro.vorna.otaupdate", value, "<unset>");
    return value;
  }

  // Lines of the log at error priority.
  static int errorLines(const std::string& log, const std::string& text) {
    int n = 0;
    size_t pos = 0;
    while ((pos = log.find(text, pos)) != std::string::npos) {
      size_t lineStart = log.rfind('\n', pos);
      lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
      if (log.find(" E ", lineStart) < pos) ++n;
      pos += text.size();
    }
    return n;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  std::string original_;
  int runs_ = 0;
};

TEST_F(OtaResultTool, AppliedUpdateIsReportedAndCleared) {
  writePartition(1);
  std::string log;
  EXPECT_EQ(run(&log), 0);
  EXPECT_EQ(property(), "1");
  EXPECT_EQ(word(), 0);
  std::string expected = original_;
  expected.replace(kFlagOffset, 4, std::string(4, '\0'));
  EXPECT_EQ(partition(), expected) << "only the four bytes of the word change";
  for (const char* line : {" D         : MYTEST server start 3 result=1,err=",
                           " D         : MYTEST server start 4",
                           " D         : MYTEST set_ota_result result = 0"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Any word but 1 reports nothing and leaves the partition untouched.
TEST_F(OtaResultTool, OtherWordsReportNothingAndWriteNothing) {
  for (int32_t value : {0, 2, -1, 0x01000000, 0x101}) {
    SCOPED_TRACE(value);
    SetUp();
    writePartition(value);
    struct stat before {};
    ASSERT_EQ(stat(handset_->hostPath(kPara).c_str(), &before), 0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(property(), "0");
    EXPECT_EQ(partition(), original_);
    struct stat after {};
    ASSERT_EQ(stat(handset_->hostPath(kPara).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

// A partition that cannot be read gives "0" with one error line naming it.
TEST_F(OtaResultTool, UnreadablePartitionGivesZeroAndOneErrorLine) {
  struct Case {
    const char* name;
    bool present;
    size_t size;
    const char* message;
  } cases[] = {
      {"missing node", false, 0, "MYTEST Can't open /dev/block/platform/bootdevice/by-name/para"},
      {"ends inside the word", true, kFlagOffset + 2,
       "MYTEST Failed reading /dev/block/platform/bootdevice/by-name/para"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.present) writePartition(1, c.size);
    std::string log;
    EXPECT_EQ(run(&log), 0);
    EXPECT_EQ(property(), "0");
    EXPECT_EQ(errorLines(log, c.message), 1) << log;
    EXPECT_EQ(errorLines(log, "MYTEST"), 1) << log;
    EXPECT_NE(log.find("MYTEST server start 3 result=-1,err="), std::string::npos) << log;
    if (c.present) {
      EXPECT_EQ(partition(), original_);
    }
  }
}

// Reported once: a second run of the same boot changes nothing, the next boot
// reports "0".
TEST_F(OtaResultTool, ReportedOnceOverTwoBoots) {
  writePartition(1);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(property(), "1");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(property(), "1");
  EXPECT_EQ(word(), 0);

  std::string error;
  ASSERT_TRUE(handset_->reboot(&error)) << error;
  EXPECT_EQ(property(), "<unset>");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(property(), "0");
  EXPECT_EQ(word(), 0);
}

// The property of this boot is already set when the flag is seen: the flag is
// put back, so the update is reported in the next boot instead of being lost.
TEST_F(OtaResultTool, FlagSurvivesAPropertyThatCannotBeSet) {
  writePartition(0);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(property(), "0");
  writePartition(1);  // the update machinery sets the flag later in the boot
  std::string log;
  EXPECT_EQ(run(&log), 0);
  EXPECT_EQ(property(), "0");
  EXPECT_EQ(word(), 1);
  EXPECT_EQ(errorLines(log, "MYTEST Failed setting ro.vorna.otaupdate"), 1) << log;

  std::string error;
  ASSERT_TRUE(handset_->reboot(&error)) << error;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(property(), "1");
  EXPECT_EQ(word(), 0);
}

}  // namespace
