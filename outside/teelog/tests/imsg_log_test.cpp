// libteelog: formatted lines reach the platform log with the priority of their
// level.
#include "teelog/imsg_log.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "kv/logcapture.h"

namespace {

// Out-of-range levels 7, 1, 0 and −1 pin the info fallback, and the final count shows that each
// call wrote exactly one entry.
TEST(ImsgLog, LevelsMapToPriorities) {
  struct Case {
    int level;
    int priority;
  } cases[] = {
      {6, ANDROID_LOG_ERROR}, {5, ANDROID_LOG_WARN},    {4, ANDROID_LOG_INFO},
      {3, ANDROID_LOG_DEBUG}, {2, ANDROID_LOG_VERBOSE}, {7, ANDROID_LOG_INFO},
      {1, ANDROID_LOG_INFO},  {0, ANDROID_LOG_INFO},    {-1, ANDROID_LOG_INFO},
  };
  kv::LogCapture capture;
  for (const auto& c : cases) {
    EXPECT_GE(imsg_log_write(c.level, "ClientApi-Daemon-Proxy", "[%s]: level %d", "ERROR", c.level),
              0);
    EXPECT_TRUE(capture.contains(c.priority, "ClientApi-Daemon-Proxy",
                                 "[ERROR]: level " + std::to_string(c.level)))
        << c.level;
  }
  EXPECT_EQ(capture.entries().size(), sizeof cases / sizeof cases[0]);
}

// 3000 characters overflow the 512-byte stack buffer, so this goes through the second formatting
// pass; the closing " ClientApiDevice end" must arrive intact.
TEST(ImsgLog, FormatsLongLinesWhole) {
  kv::LogCapture capture;
  const std::string word(3000, 'w');
  imsg_log_write(6, "vendor.quorvantis.hardware.capi@2.0-impl", "[%s]: %s %s end", "ERROR",
                 word.c_str(), "ClientApiDevice");
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "vendor.quorvantis.hardware.capi@2.0-impl",
                               "[ERROR]: " + word + " ClientApiDevice end"));
}

// A null format returns -EINVAL before anything is formatted, so no entry may reach the log.
TEST(ImsgLog, NullFormatIsRefused) {
  kv::LogCapture capture;
  EXPECT_EQ(imsg_log_write(6, "tag", nullptr), -EINVAL);
  EXPECT_TRUE(capture.entries().empty());
}

}  // namespace
