// Log line layout, KV_LOG_FILE and in-process capture.
#define LOG_TAG "LogTest"
#include <log/log.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "kv/logcapture.h"
#include "sim/handset.h"
#include <cutils/properties.h>
#include <android/log.h>

namespace {

// Each test gets its own empty file from mkstemp, and KV_LOG_FILE points output at it;
// destination() sees the new path and reopens.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvlogXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
    setenv("KV_LOG_FILE", path_.c_str(), 1);
  }
  // After the unset, later messages go to stderr. log.cpp keeps its descriptor to the unlinked
  // file until another KV_LOG_FILE path appears.
  void TearDown() override {
    unsetenv("KV_LOG_FILE");
    unlink(path_.c_str());
  }
  std::string contents() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path_;
};

TEST_F(LogFile, LineFollowsThreadtimeLayout) {
  // emit strips the trailing "\n", so the file holds exactly one line. The ^...$ anchors prove
  // nothing else was written, and "LogTest" padded to eight characters gives "LogTest : ".
  ALOGE("sensors__get_sensors_list count=%zu\n", static_cast<size_t>(27));
  std::string text = contents();
  // "MM-DD HH:MM:SS.mmm  PID  TID E Tag     : message"
  std::regex layout(
      R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} +\d+ +\d+ E LogTest : sensors__get_sensors_list count=27\n$)");
  EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(LogFile, MultiLineMessageGivesOneLinePerLine) {
  __android_log_write(ANDROID_LOG_WARN, "Tag", "first\nsecond\n\n");
  std::string text = contents();
  EXPECT_NE(text.find("W Tag     : first\n"), std::string::npos) << text;
  EXPECT_NE(text.find("W Tag     : second\n"), std::string::npos) << text;
  // Two newlines prove the final "\n\n" opened no empty lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(LogFile, LevelFilterHidesLowerPrioritiesButCaptureKeepsThem) {
  // Set before the messages and unset right after, because minPriority reads it for each message.
  setenv("KV_LOG_LEVEL", "W", 1);
  kv::LogCapture capture;
  ALOGD("hidden");
  ALOGW("shown");
  unsetenv("KV_LOG_LEVEL");
  std::string text = contents();
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("shown"), std::string::npos);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_DEBUG, "LogTest", "hidden"));
}

TEST(LogCapture, KeepsExactTextTagAndPriority) {
  kv::LogCapture capture;
  ALOGI("handle=%d,ns=%ld\n", 3, 20000000L);
  __android_log_print(ANDROID_LOG_ERROR, "SensorContext", "activate error index = %d\n", -22);
  // Unlike the file output, the capture keeps the trailing newline; the negative check below
  // confirms that the stripped text does not match.
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "LogTest", "handle=3,ns=20000000\n"));
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "SensorContext", "activate error index = -22\n"));
  EXPECT_FALSE(capture.contains(ANDROID_LOG_ERROR, "SensorContext", "activate error index = -22"));
  EXPECT_EQ(capture.count("error index"), 1u);
  capture.clear();
  EXPECT_TRUE(capture.entries().empty());
}

TEST(LogCapture, LongMessageIsCutNotOverrun) {
  kv::LogCapture capture;
  std::string big(5000, 'x');
  ALOGE("%s", big.c_str());
  auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 1u);
  // The 5000 characters are cut by vprint's 1024-byte buffer to 1023 plus the terminator.
  EXPECT_EQ(entries[0].text.size(), 1023u);
}

TEST(LogCapture, NullTagAndTextAreEmpty) {
  kv::LogCapture capture;
  __android_log_write(ANDROID_LOG_INFO, nullptr, nullptr);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "", ""));
}

TEST(LogAssert, AbortsWithFatalLine) {
  // This test uses no LogFile fixture, so the fatal line goes to stderr, where EXPECT_DEATH looks
  // for "bad state 7".
  EXPECT_DEATH(LOG_ALWAYS_FATAL_IF(1 + 1 == 2, "bad state %d", 7), "bad state 7");
}

}  // namespace

namespace {

// Per-tag levels from the handset's properties, else the caller's default.
TEST(LogLoggable, TagPropertyThenGlobalPropertyThenDefault) {
  auto handset = kv::sim::Handset::createBare();
  ASSERT_NE(handset, nullptr);
  struct Case {
    const char* tagLevel;     // "log.tag.PQ", or null
    const char* globalLevel;  // "log.tag", or null
    int prio;
    int defaultPrio;
    bool loggable;
  } cases[] = {
      {nullptr, nullptr, ANDROID_LOG_VERBOSE, ANDROID_LOG_DEBUG, false},
      {nullptr, nullptr, ANDROID_LOG_DEBUG, ANDROID_LOG_DEBUG, true},
      {"V", nullptr, ANDROID_LOG_VERBOSE, ANDROID_LOG_DEBUG, true},
      {"I", nullptr, ANDROID_LOG_DEBUG, ANDROID_LOG_VERBOSE, false},
      {"s", nullptr, ANDROID_LOG_ERROR, ANDROID_LOG_DEBUG, false},
      {nullptr, "W", ANDROID_LOG_INFO, ANDROID_LOG_VERBOSE, false},
      {"D", "W", ANDROID_LOG_DEBUG, ANDROID_LOG_VERBOSE, true},
      {"x", nullptr, ANDROID_LOG_DEBUG, ANDROID_LOG_INFO, false},  // no letter: the default
  };
  for (const Case& c : cases) {
    // An empty value counts as no setting, because is_loggable only uses a property whose
    // property_get result is above zero. Case "x" thus matches no letter and falls back to the
    // default INFO, hiding DEBUG, while {"D", "W"} shows the tag property winning over "log.tag".
    property_set("log.tag.PQ", c.tagLevel ? c.tagLevel : "");
    property_set("log.tag", c.globalLevel ? c.globalLevel : "");
    EXPECT_EQ(c.loggable, __android_log_is_loggable(c.prio, "PQ", c.defaultPrio) != 0)
        << (c.tagLevel ? c.tagLevel : "-") << "/" << (c.globalLevel ? c.globalLevel : "-") << " prio "
        << c.prio;
  }
}

}  // namespace
