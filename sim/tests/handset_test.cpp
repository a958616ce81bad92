// Starting a simulated handset from the staged image.
#include "sim/handset.h"

#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(Handset, StagesImageAndLoadsItsProperties) {
  std::string error;
  std::string root;
  {
    auto handset = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset, nullptr) << error;
    root = handset->root();
    EXPECT_STREQ(getenv("KV_ROOT"), root.c_str());
    for (const char* folder :
         {"data/vendor", "mnt/vendor", "dev", "sys/class", "vendor/etc", "vendor/nvcfg/sensor"})
      EXPECT_TRUE(fs::is_directory(fs::path(root) / folder)) << folder;
    EXPECT_TRUE(fs::exists(fs::path(root) / "vendor/build.prop"));
    char value[PROPERTY_VALUE_MAX];
    property_get("ro.board.platform", value, "");
    EXPECT_STREQ(value, "kv2104");
    ASSERT_TRUE(handset->writeFile("/sys/class/sensor/m_acc_misc/accactive", "0"));
    EXPECT_TRUE(fs::exists(handset->hostPath("/sys/class/sensor/m_acc_misc/accactive")));
  }
  EXPECT_EQ(getenv("KV_ROOT"), nullptr);  // restored
  EXPECT_FALSE(fs::exists(root));         // a temporary root is removed
}

// "/vendor/nvcfg" stands for the writable nvcfg partition: present on a bare
// root too, and what it holds survives staging the image into the root.
TEST(Handset, KeepsTheNvcfgPartition) {
  std::string error;
  {
    auto bare = kv::sim::Handset::createBare(&error);
    ASSERT_NE(bare, nullptr) << error;
    EXPECT_TRUE(fs::is_directory(bare->hostPath("/vendor/nvcfg/sensor")));
  }
  std::string root = (fs::temp_directory_path() / "kvnvcfg.XXXXXX").string();
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  const fs::path saved = fs::path(root) / "vendor/nvcfg/sensor/wex.json";
  fs::create_directories(saved.parent_path());
  std::ofstream(saved) << "calibration";
  {
    kv::sim::HandsetOptions options;
    options.root = root;
    auto handset = kv::sim::Handset::create(options, &error);
    ASSERT_NE(handset, nullptr) << error;
    EXPECT_TRUE(fs::exists(handset->hostPath("/vendor/build.prop")));
    std::string content;
    std::getline(std::ifstream(saved), content);
    EXPECT_EQ(content, "calibration");
  }
  fs::remove_all(root);
}

TEST(Handset, TwoHandsetsHaveTheirOwnProperties) {
  std::string error;
  kv::sim::HandsetOptions quiet;
  quiet.setEnvironment = false;
  auto a = kv::sim::Handset::create(quiet, &error);
  auto b = kv::sim::Handset::create(quiet, &error);
  ASSERT_TRUE(a && b) << error;
  setenv("KV_ROOT", a->root().c_str(), 1);
  ASSERT_EQ(property_set("persist.kv.which", "a"), 0);
  setenv("KV_ROOT", b->root().c_str(), 1);
  char value[PROPERTY_VALUE_MAX];
  property_get("persist.kv.which", value, "none");
  EXPECT_STREQ(value, "none");
  unsetenv("KV_ROOT");
}

// A reboot keeps files and persistent properties, drops the rest of the store
// and loads build.prop again.
TEST(Handset, RebootKeepsFilesAndPersistentProperties) {
  std::string error;
  auto handset = kv::sim::Handset::create({}, &error);
  ASSERT_NE(handset, nullptr) << error;
  ASSERT_EQ(property_set("persist.vendor.kept", "1"), 0);
  ASSERT_EQ(property_set("vendor.dropped", "1"), 0);
  ASSERT_EQ(property_set("ro.vorna.otaupdate", "1"), 0);
  ASSERT_TRUE(handset->writeFile("/dev/block/platform/bootdevice/by-name/para", "flag"));
  ASSERT_TRUE(handset->reboot(&error)) << error;
  char value[PROPERTY_VALUE_MAX];
  property_get("persist.vendor.kept", value, "");
  EXPECT_STREQ(value, "1");
  property_get("vendor.dropped", value, "gone");
  EXPECT_STREQ(value, "gone");
  property_get("ro.board.platform", value, "");
  EXPECT_STREQ(value, "kv2104");
  EXPECT_EQ(property_set("ro.vorna.otaupdate", "0"), 0);  // set once per boot
  std::ifstream para(handset->hostPath("/dev/block/platform/bootdevice/by-name/para"));
  std::string text;
  para >> text;
  EXPECT_EQ(text, "flag");
}

TEST(Handset, MissingImageIsAClearError) {
  kv::sim::HandsetOptions options;
  options.image = "/nonexistent/image";
  std::string error;
  EXPECT_EQ(kv::sim::Handset::create(options, &error), nullptr);
  EXPECT_NE(error.find("no staged image at /nonexistent/image"), std::string::npos) << error;
  EXPECT_EQ(getenv("KV_ROOT"), nullptr);
}

TEST(Handset, JoinRefusesAFolderThatIsNoRoot) {
  std::string error;
  EXPECT_EQ(kv::sim::Handset::join("/nonexistent", false, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
