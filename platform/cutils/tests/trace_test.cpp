// Trace sections: written only while a tag is enabled, into the first marker found.
#include <cutils/properties.h>
#include <cutils/trace.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/handset.h"

namespace {

// Each test gets a fresh bare handset, so no tags property and no marker file exist until a test
// creates them.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handset_ = kv::sim::Handset::createBare();
    ASSERT_NE(handset_, nullptr);
  }
  // Reads the whole marker file through the handset's host path. A missing file yields an empty
  // string.
  std::string marker(const char* path = ATRACE_MARKER_PATH) const {
    std::ifstream in(handset_->hostPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(TraceTest, TagsComeFromTheProperty) {
  struct Case {
    const char* value;
    uint64_t tags;
  } cases[] = {{"", 0}, {"0x20800", 0x20800}, {"2048", 0x800}, {"0x20800junk", 0}, {"-", 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(property_set(ATRACE_TAGS_PROPERTY, c.value), 0) << c.value;
    EXPECT_EQ(atrace_get_enabled_tags(), c.tags) << c.value;
  }
  ASSERT_EQ(property_set(ATRACE_TAGS_PROPERTY, "0x800"), 0);
  // One enabled bit in the mask is enough for a nonzero result.
  EXPECT_NE(atrace_is_tag_enabled(ATRACE_TAG_HAL | ATRACE_TAG_POWER), 0u);
  EXPECT_EQ(atrace_is_tag_enabled(ATRACE_TAG_POWER), 0u);
}

TEST_F(TraceTest, SectionsOpenOnlyWhileTheirTagIsEnabled) {
  ASSERT_TRUE(handset_->writeFile(ATRACE_MARKER_PATH, ""));
  // The tags property is unset here, so neither call may write to the marker.
  atrace_begin(ATRACE_TAG_POWER, "shut");
  atrace_end(ATRACE_TAG_POWER);
  EXPECT_EQ(marker(), "");

  ASSERT_EQ(property_set(ATRACE_TAGS_PROPERTY, "0x20000"), 0);
  // Written because one of the two bits is enabled.
  atrace_begin(ATRACE_TAG_HAL | ATRACE_TAG_POWER, "LAUNCH start");
  atrace_end(ATRACE_TAG_HAL | ATRACE_TAG_POWER);
  // This tag is not enabled, so nothing is appended.
  atrace_begin(ATRACE_TAG_GRAPHICS, "other");
  const std::string pid = std::to_string(getpid());
  // Records follow one another with no separator: a begin, then an end carrying only the pid.
  EXPECT_EQ(marker(), "B|" + pid + "|LAUNCH startE|" + pid);
}

TEST_F(TraceTest, TheDebugfsMarkerServesWhenTracefsIsAbsent) {
  // Only the debugfs marker exists, so writes must fall through to it.
  ASSERT_TRUE(handset_->writeFile(ATRACE_MARKER_DEBUGFS_PATH, ""));
  ASSERT_EQ(property_set(ATRACE_TAGS_PROPERTY, "0x800"), 0);
  atrace_begin(ATRACE_TAG_HAL, "x");
  EXPECT_EQ(marker(ATRACE_MARKER_DEBUGFS_PATH), "B|" + std::to_string(getpid()) + "|x");
}

}  // namespace
