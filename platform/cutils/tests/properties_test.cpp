// Property store: Android's naming and length rules, set-once "ro.", typed
// getters, and several processes writing at once.
#include <cutils/properties.h>
#include <cutils/properties_boot.h>

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "temp_root.h"

namespace {

TEST(Properties, SetThenGet) {
  TempRoot root;
  ASSERT_EQ(property_set("vendor.audio.applog.level", "3"), 0);
  char value[PROPERTY_VALUE_MAX];
  // property_get returns the length of what it copied, here 1 for "3".
  EXPECT_EQ(property_get("vendor.audio.applog.level", value, "x"), 1);
  EXPECT_STREQ(value, "3");
  // A missing name copies the default and returns its length: "dflt" gives 4.
  EXPECT_EQ(property_get("vendor.missing", value, "dflt"), 4);
  EXPECT_STREQ(value, "dflt");
  // A null default leaves an empty string and returns 0.
  EXPECT_EQ(property_get("vendor.missing", value, nullptr), 0);
  EXPECT_STREQ(value, "");
}

TEST(Properties, ValuesKeepNewlinesAndBackslashes) {
  TempRoot root;
  // The value holds '=', a backslash and a newline, and each must come back unchanged.
  ASSERT_EQ(property_set("debug.kv.text", "a=b\\c\nd"), 0);
  ASSERT_EQ(property_set("debug.kv.other", "1"), 0);
  char value[PROPERTY_VALUE_MAX];
  property_get("debug.kv.text", value, "");
  EXPECT_STREQ(value, "a=b\\c\nd");
  // Reading a second property afterwards shows the first value's newline did not disturb other
  // entries.
  property_get("debug.kv.other", value, "");
  EXPECT_STREQ(value, "1");
}

TEST(Properties, RulesOfNamesAndValues) {
  TempRoot root;
  // With PROPERTY_VALUE_MAX at 92, this is 91 characters, the most a value can hold with its
  // terminator.
  std::string longest(PROPERTY_VALUE_MAX - 1, 'v');
  // 92 characters leave no room for the terminator, so the set is rejected with EINVAL.
  std::string tooLong(PROPERTY_VALUE_MAX, 'v');
  std::string longName = "persist.vendor.sys.pq.bluelight.strength";  // 40 characters: legal
  struct Case {
    std::string name, value;
    // result is what property_set must return; error is the errno checked only when result is
    // nonzero.
    int result, error;
  } cases[] = {
      {"persist.vendor.a", longest, 0, 0},
      {"persist.vendor.b", tooLong, -1, EINVAL},  // refused, not truncated
      {longName, "1", 0, 0},
      {std::string(KV_PROPERTY_NAME_LIMIT + 1, 'n'), "1", -1, EINVAL},
      {"", "1", -1, EINVAL},
      {".lead", "1", -1, EINVAL},
      {"trail.", "1", -1, EINVAL},
      {"two..dots", "1", -1, EINVAL},
      {"space name", "1", -1, EINVAL},
      {"ok-name_1@x:y", "1", 0, 0},
  };
  // An empty name, a leading or trailing dot, two dots in a row and a space are all refused. '-',
  // '_', '@' and ':' are accepted.
  for (const auto& c : cases) {
    // Reset first, so an errno left by an earlier call cannot make the check pass.
    errno = 0;
    EXPECT_EQ(property_set(c.name.c_str(), c.value.c_str()), c.result) << c.name;
    if (c.result != 0) {
      EXPECT_EQ(errno, c.error) << c.name;
    }
  }
  char value[PROPERTY_VALUE_MAX];
  // The longest value reads back whole: 91.
  EXPECT_EQ(property_get("persist.vendor.a", value, ""), PROPERTY_VALUE_MAX - 1);
  // The refused value was never stored, so the default "none" comes back and its length is 4.
  EXPECT_EQ(property_get("persist.vendor.b", value, "none"), 4);
}

TEST(Properties, ReadOnlyIsSetOnce) {
  TempRoot root;
  EXPECT_EQ(property_set("ro.board.platform", "kv2104"), 0);
  errno = 0;
  // A second set of a "ro." name fails with EPERM and leaves the first value in place.
  EXPECT_EQ(property_set("ro.board.platform", "other"), -1);
  EXPECT_EQ(errno, EPERM);
  char value[PROPERTY_VALUE_MAX];
  property_get("ro.board.platform", value, "");
  EXPECT_STREQ(value, "kv2104");
  EXPECT_EQ(property_set("persist.x", "1"), 0);  // others may change
  EXPECT_EQ(property_set("persist.x", "2"), 0);
}

// A boot keeps the "persist." properties only; "ro." ones can be set again.
TEST(Properties, BootKeepsOnlyPersistentProperties) {
  TempRoot root;
  ASSERT_EQ(property_set("persist.vendor.a", "1"), 0);
  ASSERT_EQ(property_set("persist.b", "2"), 0);
  ASSERT_EQ(property_set("ro.vorna.otaupdate", "1"), 0);
  ASSERT_EQ(property_set("vendor.c", "3"), 0);
  ASSERT_EQ(property_set("persistent.not", "4"), 0);
  // Returns 2, the count of kept properties. "persistent.not" is dropped because the kept prefix
  // includes the dot.
  EXPECT_EQ(kv_property_reset_for_boot(), 2);
  char value[PROPERTY_VALUE_MAX];
  for (const auto& [name, expected] : {std::pair<const char*, const char*>{"persist.vendor.a", "1"},
                                       {"persist.b", "2"},
                                       {"ro.vorna.otaupdate", ""},
                                       {"vendor.c", ""},
                                       {"persistent.not", ""}}) {
    property_get(name, value, "");
    EXPECT_STREQ(value, expected) << name;
  }
  // The reset dropped the "ro." value, so setting it again succeeds instead of failing with EPERM.
  EXPECT_EQ(property_set("ro.vorna.otaupdate", "0"), 0);
  // After the second reset the same two "persist." entries remain, so the count is again 2.
  EXPECT_EQ(kv_property_reset_for_boot(), 2);  // an empty boot keeps them again
}

TEST(Properties, TypedGetters) {
  TempRoot root;
  struct Case {
    const char* value;
    // -5 is the integer default: a getter returns it when the value does not parse or does not
    // fit.
    int8_t asBool;  // default 7 marks "not a bool"
    int64_t asInt64;
    int32_t asInt32;
  } cases[] = {
      {"1", 1, 1, 1},          {"true", 1, -5, -5},  {"on", 1, -5, -5},
      {"0", 0, 0, 0},          {"off", 0, -5, -5},   {"no", 0, -5, -5},
      {"42", 7, 42, 42},       {"-3", 7, -3, -3},    {"0x10", 7, 16, 16},
      {"12abc", 7, -5, -5},    {"", 7, -5, -5},      {"4294967296", 7, 4294967296LL, -5},
      {"99999999999999999999", 7, -5, -5},
  };
  // Each case overwrites the same property, so no earlier case affects a later one.
  for (const auto& c : cases) {
    ASSERT_EQ(property_set("debug.kv.v", c.value), 0);
    // Only "1", "true" and "on" read as 1, and "0", "off" and "no" as 0. "42" is not a bool.
    EXPECT_EQ(property_get_bool("debug.kv.v", 7), c.asBool) << c.value;
    // Integers take a base prefix ("0x10" gives 16) but refuse trailing text and the empty string.
    // 20 nines overflow int64 and give the default.
    EXPECT_EQ(property_get_int64("debug.kv.v", -5), c.asInt64) << c.value;
    // 4294967296 fits int64 but not int32, so only the 32-bit getter falls back to -5.
    EXPECT_EQ(property_get_int32("debug.kv.v", -5), c.asInt32) << c.value;
  }
  EXPECT_EQ(property_get_int32("debug.kv.unset", 9), 9);
}

TEST(Properties, TwoProcessesWritingLoseNothing) {
  TempRoot root;
  constexpr int kEach = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Each child writes 40 names of its own, and the parent checks all 80 afterwards.
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string name = "debug.kv.p" + std::to_string(c) + "." + std::to_string(i);
        // _exit skips atexit handlers and static destructors, so the child does not run the test
        // framework's exit path. Its status tells the parent whether every set succeeded.
        if (property_set(name.c_str(), std::to_string(i).c_str()) != 0) _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that hit a failed set exits with 1, which fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kEach; ++i) {
      std::string name = "debug.kv.p" + std::to_string(c) + "." + std::to_string(i);
      EXPECT_EQ(property_get_int32(name.c_str(), -1), i) << name;
    }
}

TEST(Properties, ListsInNameOrder) {
  TempRoot root;
  // Set out of order, so the listing below must sort by name rather than by insertion.
  property_set("b.two", "2");
  property_set("a.one", "1");
  std::string seen;
  property_list([](const char* k, const char* v, void* cookie) {
    *static_cast<std::string*>(cookie) += std::string(k) + "=" + v + ";";
  }, &seen);
  EXPECT_EQ(seen, "a.one=1;b.two=2;");
}

TEST(Properties, UnwritableStoreFailsWithEio) {
  // The root points under /proc, where nothing can be created, so writing the store fails.
  setenv("KV_ROOT", "/proc/kv-no-root", 1);
  errno = 0;
  EXPECT_EQ(property_set("debug.kv.x", "1"), -1);
  // An unwritable store gives EIO, not EINVAL or EPERM.
  EXPECT_EQ(errno, EIO);
  char value[PROPERTY_VALUE_MAX];
  // The read still works and falls back to the default "d", length 1.
  EXPECT_EQ(property_get("debug.kv.x", value, "d"), 1);
  // Reset unconditionally: the EXPECTs above do not return early, so this always runs.
  unsetenv("KV_ROOT");
}

}  // namespace
