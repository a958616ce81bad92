// The bridge in a real JVM: the Java classes with the framework's native
// declarations load it with System.loadLibrary from a handset's vendor library
// folder, and a driver calls the natives; the vendor libraries log what
// reached them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "JavaDriver.h"

namespace kv::jnitest {
namespace {

namespace fs = std::filesystem;

// Which vendor library a native's calls go to: frame natives reach libframeperf, power natives
// reach libpowerhintwrap.
enum class Group { kFrame, kPower };

struct NativeEntry {
  const char* native;
  const char* entry;
  Group group;
};

// Maps each native name the driver prints to the entry point whose name begins the library's log
// line for that call. Names not listed here, such as setSmartBacklightStrength, belong to no
// group.
const NativeEntry kNatives[] = {
    {"nativeMarkIntendedVsync", "fbcNotifyIntendedVsync", Group::kFrame},
    {"nativeMarkNoRender", "fbcNotifyNoRender", Group::kFrame},
    {"nativeMarkDrawStart", "fbcNotifyDrawStart", Group::kFrame},
    {"nativeMarkFrameComplete", "fbcNotifyFrameComplete", Group::kFrame},
    {"nativeZyrPowerHint", "PowerHal_Wrap_zyrPowerHint", Group::kPower},
    {"nativeZyrCusPowerHint", "PowerHal_Wrap_zyrCusPowerHint", Group::kPower},
    {"nativeQuerySysInfo", "PowerHal_Wrap_querySysInfo", Group::kPower},
    {"nativeNotifyAppState", "PowerHal_Wrap_notifyAppState", Group::kPower},
    {"nativeScnReg", "PowerHal_Wrap_scnReg", Group::kPower},
    {"nativeScnConfig", "PowerHal_Wrap_scnConfig", Group::kPower},
    {"nativeScnUnreg", "PowerHal_Wrap_scnUnreg", Group::kPower},
    {"nativeScnEnable", "PowerHal_Wrap_scnEnable", Group::kPower},
    {"nativeScnDisable", "PowerHal_Wrap_scnDisable", Group::kPower},
    {"nativeScnUltraCfg", "PowerHal_Wrap_scnUltraCfg", Group::kPower},
};

// Calls the "calls" scenario makes per group (nativeNotifyAppState twice).
constexpr size_t kFrameCalls = 4;
// Ten power natives, one of them called twice, make 11 calls; the four frame natives are called
// once each.
constexpr size_t kPowerCalls = 11;

// Gives the tag under which the group's library logs the calls it receives.
const char* libraryTag(Group g) { return g == Group::kFrame ? "libframeperf" : "libpowerhintwrap"; }

const NativeEntry* entryOf(const std::string& native) {
  for (const NativeEntry& n : kNatives)
    if (native == n.native) return &n;
  return nullptr;
}

std::vector<DriverCall> callsOf(const DriverRun& run, Group g) {
  std::vector<DriverCall> result;
  // entryOf gives null for a name outside kNatives, and those calls are dropped.
  for (const DriverCall& c : run.calls())
    if (const NativeEntry* n = entryOf(c.name); n && n->group == g) result.push_back(c);
  return result;
}

// Every call of the group reached its entry point with the same arguments, and
// the entry point's result came back.
void expectForwarded(const DriverRun& run, Group g, size_t count) {
  const std::vector<DriverCall> calls = callsOf(run, g);
  EXPECT_EQ(calls.size(), count) << run.describe();
  for (const DriverCall& c : calls) {
    // -1 is the bridge's answer when a call did not reach the library.
    EXPECT_NE(c.result, "-1") << c.name;
    // The library must log the call under its entry point's name with the same text. For example,
    // a printed "nativeZyrPowerHint(21, 22) = 5" needs the info line
    // "PowerHal_Wrap_zyrPowerHint(21, 22) = 5" tagged libpowerhintwrap.
    const std::string received = std::string(entryOf(c.name)->entry) + "(" + c.arguments + ") = " + c.result;
    EXPECT_TRUE(run.loggedExactly('I', libraryTag(g), received)) << received << "\n" << run.describe();
  }
}

// Every call of the group answered -1 and nothing reached the library.
void expectAbsent(const DriverRun& run, Group g, size_t count) {
  const std::vector<DriverCall> calls = callsOf(run, g);
  EXPECT_EQ(calls.size(), count) << run.describe();
  for (const DriverCall& c : calls) EXPECT_EQ(c.result, "-1") << c.name;
  // An empty prefix counts every line of the library's tag, so one line of any kind fails the
  // check.
  EXPECT_EQ(run.logged(libraryTag(g), ""), 0u) << run.describe();
}

class JvmBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped before any handset is made, with jvmUnavailableReason's text as the
    // reason.
    if (const std::string reason = jvmUnavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
    vendorLib_ = handset_->hostPath("/vendor/" KV_TEST_LIBDIR);
  }

  // Every run must exit 0, print the load message and leave no -Xcheck:jni warning on stderr.
  // These checks are non-fatal, so the caller still goes on to examine the returned result.
  DriverRun run(const std::vector<std::string>& args, const std::string& classpath = KV_JNI_TEST_CLASSES) {
    DriverRun result = runDriver(*handset_, classpath, args);
    EXPECT_EQ(result.status, 0) << result.describe();
    EXPECT_TRUE(result.printed("loaded libframehint_jni")) << result.describe();
    EXPECT_EQ(result.err.find("WARNING"), std::string::npos) << "-Xcheck:jni:\n" << result.err;
    return result;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  fs::path vendorLib_;
};

TEST_F(JvmBridge, EveryNativeForwardsItsArgumentsAndItsResult) {
  const DriverRun r = run({"calls"});
  expectForwarded(r, Group::kFrame, kFrameCalls);
  expectForwarded(r, Group::kPower, kPowerCalls);
  EXPECT_TRUE(r.printed("setSmartBacklightStrength(128)")) << r.describe();
  // Each scenario native's call is logged once under PowerHalWrapper, on a line starting with its
  // scenario name.
  for (const char* name : {"ScnReg", "ScnConfig", "ScnUnreg", "ScnEnable", "ScnDisable", "ScnUltraCfg"})
    EXPECT_EQ(r.logged("PowerHalWrapper", name), 1u) << name;
  // Together with the loop above, this allows six lines under this tag, one per scenario name, and
  // nothing else.
  EXPECT_EQ(r.logged("PowerHalWrapper", ""), 6u) << "only the scenario names";
  // The frame group logs nothing under FBC in a healthy run.
  EXPECT_EQ(r.logged("FBC", ""), 0u);
}

TEST_F(JvmBridge, ANullPackageNameReachesTheWrapperAsANullPointer) {
  const DriverRun r = run({"calls"});
  bool seen = false;
  // Only the call whose arguments start with a null package is checked; the wrapper must log it
  // with the same arguments and result.
  for (const DriverCall& c : r.calls())
    if (c.name == "nativeNotifyAppState" && c.arguments.rfind("(null), ", 0) == 0) {
      seen = true;
      EXPECT_TRUE(r.loggedExactly('I', "libpowerhintwrap",
                                  "PowerHal_Wrap_notifyAppState(" + c.arguments + ") = " + c.result))
          << r.describe();
    }
  EXPECT_TRUE(seen) << r.describe();
}

TEST_F(JvmBridge, SetSmartBacklightStrengthDoesNothing) {
  const DriverRun r = run({"backlight"});
  EXPECT_TRUE(r.printed("setSmartBacklightStrength(128)")) << r.describe();
  // Nothing at all is logged, by the bridge or by either library.
  EXPECT_TRUE(r.log.empty()) << r.describe();
}

// A vendor library missing, or lacking one entry point: its whole group
// answers -1, the reason is logged once, the other group works.
struct DamagedLibrary {
  const char* name;
  std::function<void(const fs::path& vendorLib)> damage;
  Group group;
  const char* tag;
  const char* message;
};

// Gives gtest the case's name when it prints a parameter.
void PrintTo(const DamagedLibrary& d, std::ostream* os) { *os << d.name; }

const DamagedLibrary kDamaged[] = {
    {"WithoutPowerWrapper", [](const fs::path& lib) { fs::remove(lib / "libpowerhintwrap.so"); },
     Group::kPower, "PowerHalWrapper", "Can't load library: "},
    {"PowerWrapperWithoutScnEnable",
     [](const fs::path& lib) {
       fs::copy_file(KV_POWERHINTWRAP_NOSCNENABLE, lib / "libpowerhintwrap.so",
                     fs::copy_options::overwrite_existing);
     },
     Group::kPower, "PowerHalWrapper", "phwScnEnable error: "},
    {"WithoutFramePerf", [](const fs::path& lib) { fs::remove(lib / "libframeperf.so"); },
     Group::kFrame, "FBC", "Can't load library: "},
};

class JvmDamagedLibrary : public JvmBridge, public ::testing::WithParamInterface<DamagedLibrary> {};

TEST_P(JvmDamagedLibrary, ItsGroupAnswersMinusOneAndTheOtherGroupWorks) {
  const DamagedLibrary& d = GetParam();
  // The vendor folder is damaged before the JVM starts, so the run sees the damage from its first
  // call.
  d.damage(vendorLib_);
  const DriverRun r = run({"calls"});
  const Group other = d.group == Group::kFrame ? Group::kPower : Group::kFrame;
  // The damaged group must still be called as often as in a healthy run, with each call answering
  // -1.
  expectAbsent(r, d.group, d.group == Group::kFrame ? kFrameCalls : kPowerCalls);
  expectForwarded(r, other, other == Group::kFrame ? kFrameCalls : kPowerCalls);
  EXPECT_EQ(r.logged(d.tag, d.message), 1u) << r.describe();
  // A library fault must not also be reported as a failed registration.
  EXPECT_EQ(r.logged(d.tag, "RegisterNatives error"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Handsets, JvmDamagedLibrary, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// Java threads make their first power call at the same moment: the group is
// loaded once, whether the wrapper is there or not.
constexpr int kRacers = 8;

TEST_F(JvmBridge, RacingFirstCallsAreAllForwarded) {
  const DriverRun r = run({"race", std::to_string(kRacers)});
  // Each racer's call must be forwarded, one power call per racer.
  expectForwarded(r, Group::kPower, kRacers);
  std::set<std::string> results;
  for (const DriverCall& c : r.calls()) results.insert(c.result);
  // The results of all printed calls must be kRacers distinct values, so no two calls answered the
  // same.
  EXPECT_EQ(results.size(), static_cast<size_t>(kRacers)) << r.describe();
}

TEST_F(JvmBridge, RacingFirstCallsWithoutTheWrapperLogTheLoadFailureOnce) {
  fs::remove(vendorLib_ / "libpowerhintwrap.so");
  const DriverRun r = run({"race", std::to_string(kRacers)});
  expectAbsent(r, Group::kPower, kRacers);
  EXPECT_EQ(r.logged("PowerHalWrapper", "Can't load library: "), 1u) << r.describe();
  // The load failure is the only line logged, however many threads raced to it.
  EXPECT_EQ(r.log.size(), 1u) << r.describe();
}

// A process whose class path lacks one of the three classes still loads the
// bridge and gets the natives of the other two.
struct MissingClass {
  const char* classFile;
  const char* printedAs;
  const char* tag;  // of "RegisterNatives error"; null: not logged
  // Groups whose calls must still be forwarded while this class is missing.
  std::vector<Group> working;
};

void PrintTo(const MissingClass& m, std::ostream* os) { *os << m.classFile; }

const MissingClass kMissing[] = {
    {"com/korvalen/powerhalwrapper/PowerHalWrapper.class", "PowerHalWrapper", "PowerHalWrapper", {Group::kFrame}},
    {"com/korvalen/perfframe/FrameHintManagerImpl.class", "FrameHintManagerImpl", "FBC", {Group::kPower}},
    {"com/korvalen/amsAal/AalUtils.class", "AalUtils", nullptr, {Group::kFrame, Group::kPower}},
};

class JvmMissingClass : public JvmBridge, public ::testing::WithParamInterface<MissingClass> {};

TEST_P(JvmMissingClass, TheLibraryLoadsAndTheOtherClassesWork) {
  const MissingClass& m = GetParam();
  // The classes are copied under the handset root, so removing one leaves the shared class folder
  // intact.
  const fs::path classes = fs::path(handset_->root()) / "classes";
  fs::copy(KV_JNI_TEST_CLASSES, classes, fs::copy_options::recursive);
  // remove returns false when the file was not there, which would mean the case removed nothing.
  ASSERT_TRUE(fs::remove(classes / m.classFile));
  const DriverRun r = run({"calls"}, classes.string());
  // The driver must report the missing class as "<name>: NoClassDefFoundError".
  EXPECT_TRUE(r.printed(std::string(m.printedAs) + ": NoClassDefFoundError")) << r.describe();
  for (Group g : m.working) expectForwarded(r, g, g == Group::kFrame ? kFrameCalls : kPowerCalls);
  if (m.tag) {
    EXPECT_TRUE(r.loggedExactly('E', m.tag, "RegisterNatives error")) << r.describe();
  }
  // Across both tags, there must be exactly one registration error when the case names a tag, and
  // none when tag is null, as for AalUtils.
  EXPECT_EQ(r.logged("PowerHalWrapper", "RegisterNatives error") + r.logged("FBC", "RegisterNatives error"),
            m.tag ? 1u : 0u);
  // The backlight native belongs to AalUtils, so its line is expected only while that class is
  // present.
  if (std::string(m.printedAs) != "AalUtils") {
    EXPECT_TRUE(r.printed("setSmartBacklightStrength(128)")) << r.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(EachClass, JvmMissingClass, ::testing::ValuesIn(kMissing),
                         [](const auto& info) { return std::string(info.param.printedAs); });

}  // namespace
}  // namespace kv::jnitest
