// Starting a simulated handset from the staged image.
#include "sim/handset.h"

#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "scoped_env.h"
#include "sim/program.h"

namespace fs = std::filesystem;

namespace {

// With KV_ROOT cleared, create({}) must make a temporary root and point KV_ROOT at it. The inner
// block destroys the handset so the two checks after it can see what its end undoes.
TEST(Handset, StagesImageAndLoadsItsProperties) {
  kv::testing::ScopedEnv noRoot("KV_ROOT", nullptr);
  std::string error;
  std::string root;
  {
    auto handset = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset, nullptr) << error;
    // The root is copied out because the handset is gone by the time the test checks that this
    // path was removed.
    root = handset->root();
    EXPECT_STREQ(getenv("KV_ROOT"), root.c_str());
    for (const char* folder :
         {"data/vendor", "mnt/vendor", "dev", "sys/class", "vendor/etc", "vendor/nvcfg/sensor"})
      EXPECT_TRUE(fs::is_directory(fs::path(root) / folder)) << folder;
    EXPECT_TRUE(fs::exists(fs::path(root) / "vendor/build.prop"));
    char value[PROPERTY_VALUE_MAX];
    // The property is read while KV_ROOT names this handset's root, so "kv2104" must come from the
    // staged vendor/build.prop.
    property_get("ro.board.platform", value, "");
    EXPECT_STREQ(value, "kv2104");
    // writeFile takes a device path; hostPath maps that same path into the root, which is how the
    // test finds the file on the host.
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
  // The partition of an earlier run, in a folder that goes with `holder`.
  auto holder = kv::sim::Handset::createBare(&error);
  ASSERT_NE(holder, nullptr) << error;
  // The earlier run's root lies inside holder's tree, so it is removed along with holder when the
  // test ends.
  const std::string root = holder->hostPath("/kvnvcfg");
  const fs::path saved = fs::path(root) / "vendor/nvcfg/sensor/wex.json";
  fs::create_directories(saved.parent_path());
  // The file is written before create, so its surviving content proves that staging the image did
  // not replace the partition.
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
}

TEST(Handset, TwoHandsetsHaveTheirOwnProperties) {
  // The test calls setenv on KV_ROOT itself, so the guard puts back whatever value it had before.
  kv::testing::ScopedEnv restored("KV_ROOT", getenv("KV_ROOT"));
  std::string error;
  kv::sim::HandsetOptions quiet;
  // Neither handset sets KV_ROOT. The test switches it by hand to choose which handset's store the
  // property calls use.
  quiet.setEnvironment = false;
  auto a = kv::sim::Handset::create(quiet, &error);
  auto b = kv::sim::Handset::create(quiet, &error);
  ASSERT_TRUE(a && b) << error;
  setenv("KV_ROOT", a->root().c_str(), 1);
  ASSERT_EQ(property_set("persist.kv.which", "a"), 0);
  setenv("KV_ROOT", b->root().c_str(), 1);
  char value[PROPERTY_VALUE_MAX];
  // Getting the default "none" back shows that b's store never saw the property set through a.
  property_get("persist.kv.which", value, "none");
  EXPECT_STREQ(value, "none");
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
  // The three properties set above cover the three cases: kept because persistent, dropped, and
  // read-only.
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
  kv::testing::ScopedEnv noRoot("KV_ROOT", nullptr);
  kv::sim::HandsetOptions options;
  // A missing image must fail with the path in the message and must leave KV_ROOT unset.
  options.image = "/nonexistent/image";
  std::string error;
  EXPECT_EQ(kv::sim::Handset::create(options, &error), nullptr);
  EXPECT_NE(error.find("no staged image at /nonexistent/image"), std::string::npos) << error;
  EXPECT_EQ(getenv("KV_ROOT"), nullptr);
}

// A kept root that could not be built is removed all the same: nobody was
// told its path.
TEST(Handset, AKeptRootThatFailsIsRemoved) {
  std::string error;
  auto holder = kv::sim::Handset::createBare(&error);
  ASSERT_NE(holder, nullptr) << error;
  const fs::path tmp = holder->hostPath("/tmp");
  fs::create_directories(tmp);
  // TMPDIR points into an empty folder inside holder, so any root the failed create left behind
  // would show up there.
  kv::testing::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  kv::sim::HandsetOptions options;
  options.keep = true;
  options.image = "/nonexistent/image";
  EXPECT_EQ(kv::sim::Handset::create(options, &error), nullptr);
  // gtest streams the message only when the check fails, so the iterator is built only on a folder
  // that is not empty.
  EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
}

// A child forked with a handset may destroy its copy; the tree stays for the
// process that made it.
TEST(Handset, AForkedChildLeavesTheTreeToItsMaker) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  ASSERT_NE(handset, nullptr) << error;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child destroys its copy and then calls _exit, so nothing else of the parent's state runs
    // in it.
    handset.reset();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(fs::is_directory(handset->hostPath("/dev")));
}

// A temporary handset goes when its process does, however the process ends.
struct ProcessEnd {
  const char* name;
  const char* mode;  // handset_holder's argument
  int signal;        // sent once the handset is up; 0: none
};

// gtest prints each parameter by its name instead of by its raw bytes.
void PrintTo(const ProcessEnd& end, std::ostream* os) { *os << end.name; }

class HandsetProcessEnd : public ::testing::TestWithParam<ProcessEnd> {};

// Polls the condition every 10 ms. It returns true as soon as the condition holds and false once
// 30 s pass.
bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_P(HandsetProcessEnd, RemovesItsTemporaryHandset) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  ASSERT_NE(handset, nullptr) << error;
  const fs::path tmp = handset->hostPath("/tmp");
  fs::create_directories(tmp);
  // The holder's temporary root is expected under this TMPDIR. The check on the root's grandparent
  // below depends on that.
  kv::testing::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  const std::string output = handset->hostPath("/holder.out");
  auto holder = kv::sim::ProgramProcess::start(KV_HANDSET_HOLDER, {GetParam().mode},
                                               handset->hostPath("/holder.log"), &error, output);
  ASSERT_NE(holder, nullptr) << error;
  std::string root;
  ASSERT_TRUE(waitFor([&] {
    std::ifstream in(output);
    // in.good() fails at end of file, so a line with no newline yet, such as a partly written
    // "/tmp/x" without "\n", is not accepted as the root.
    return std::getline(in, root) && in.good();
  })) << "the holder printed no root";
  EXPECT_EQ(fs::path(root).parent_path().parent_path(), tmp) << root;
  // Only "wait" mode needs a signal to end; "exit" and "abort" end by themselves, so the test just
  // waits for those.
  if (GetParam().signal) {
    EXPECT_TRUE(fs::is_directory(fs::path(root) / "dev")) << "the handset is there while it waits";
    holder->stop(GetParam().signal);
  } else {
    ASSERT_TRUE(holder->wait(std::chrono::seconds(30)));
  }
  // Polls rather than checks once, giving the removal up to 30 s after the process ends.
  EXPECT_TRUE(waitFor([&] { return fs::is_empty(tmp); }))
      << fs::directory_iterator(tmp)->path() << " outlived its process";
}

// The last argument names each instantiation after its parameter, for example
// "Ends/HandsetProcessEnd.RemovesItsTemporaryHandset/Kill".
INSTANTIATE_TEST_SUITE_P(
    Ends, HandsetProcessEnd,
    ::testing::Values(ProcessEnd{"Exit", "exit", 0}, ProcessEnd{"Abort", "abort", 0},
                      ProcessEnd{"Interrupt", "wait", SIGINT}, ProcessEnd{"Terminate", "wait", SIGTERM},
                      ProcessEnd{"Kill", "wait", SIGKILL}),
    [](const ::testing::TestParamInfo<ProcessEnd>& info) { return info.param.name; });

TEST(Handset, JoinRefusesAFolderThatIsNoRoot) {
  std::string error;
  // Joining a folder that does not exist must return null and fill in the error.
  EXPECT_EQ(kv::sim::Handset::join("/nonexistent", false, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
