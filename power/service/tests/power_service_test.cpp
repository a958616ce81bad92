// The power HAL fetched through the HIDL runtime from the handset's image: the
// legacy module it wraps, every method's request as the daemon receives it,
// the replies it reads, trace sections and statistics.
#include <cutils/properties.h>
#include <cutils/trace.h>
#include <link.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vendor/korvalen/hardware/power/2.0/IPower.h>

#include "kv/logcapture.h"
#include "power/power_request.h"
#include "powerd/power_daemon.h"
#include "sim/handset.h"

namespace {

using android::sp;
using android::hardware::hidl_string;
using android::hardware::hidl_vec;
using android::hardware::power::V1_0::Feature;
using android::hardware::power::V1_0::PowerHint;
using android::hardware::power::V1_0::PowerStatePlatformSleepState;
using android::hardware::power::V1_0::Status;
using android::hardware::power::V1_1::PowerStateSubsystem;
using kv::outside::PowerDaemon;
using kv::outside::PowerdFault;
using vendor::korvalen::hardware::power::V2_0::IPower;
using vendor::korvalen::hardware::power::V2_0::ZyrActState;
using vendor::korvalen::hardware::power::V2_0::ZyrPowerCmd;
using vendor::korvalen::hardware::power::V2_0::ZyrPowerHint;
using vendor::korvalen::hardware::power::V2_0::ZyrQueryCmd;

constexpr const char* kTag = "vendor.korvalen.hardware.power@2.0-impl";

// Lays the values out as consecutive 4-byte words in host byte order, the way a record of int32
// fields sits in memory; words({8, 0}) gives 8 bytes.
std::vector<uint8_t> words(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  size_t i = 0;
  for (int32_t v : values) memcpy(bytes.data() + 4 * i++, &v, 4);
  return bytes;
}

// The HAL library's path inside the handset image; hostPath maps it to the file the handset
// staged.
constexpr const char* kLibrary = "/vendor/lib64/hw/vendor.korvalen.hardware.power@2.0-impl.so";

// Whether the process has the library file at `path` loaded.
bool loaded(const std::string& path) {
  struct Search {
    const std::string* path;
    bool found;
  } search{&path, false};
  // Walks every loaded object. The callback returns 0 to keep walking, skips entries with no name,
  // and compares through filesystem::equivalent so two spellings of one file match; the error_code
  // keeps a missing path from throwing.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        std::error_code ec;
        if (info->dlpi_name && *info->dlpi_name &&
            std::filesystem::equivalent(info->dlpi_name, *s->path, ec))
          s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

// Each field holds the single value readStatistics found in every entry.
struct Statistics {
  uint64_t residency = 0;    // ms, DEEPIDLE's and every other entry's
  uint64_t transitions = 0;
};

class PowerService : public ::testing::Test {
 protected:
  void SetUp() override { freshHandset(); }
  void freshHandset() {
    // Drops the daemon and the old handset in reverse order of creation before building a handset
    // with default options.
    daemon_.reset();
    handset_.reset();
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }
  void TearDown() override {
    // The service object is released before the daemon stops, and the module-path override is
    // cleared so a variant never reaches the next test.
    power_ = nullptr;
    daemon_.reset();
    unsetenv("KV_HW_PATH");
  }
  void startDaemon() {
    std::string error;
    daemon_ = PowerDaemon::start(&error);
    ASSERT_NE(daemon_, nullptr) << error;
  }
  void fetch() {
    // Null when HIDL_FETCH_IPower fails, as in the openfails variant.
    power_ = IPower::getService();
    ASSERT_NE(power_, nullptr);
  }
  // Serves the board's module variant from the build instead of the image's.
  void useModuleVariant(const char* variant) {
    setenv("KV_HW_PATH", KV_POWER_MODULE_DIR, 1);
    // ro.hardware.power is the property hw_get_module consults for the power module's variant, so
    // it must be set before the service is fetched.
    ASSERT_EQ(property_set("ro.hardware.power", variant), 0);
  }
  std::string marker() const {
    // Reads the whole trace marker file as the handset stores it on the host, in binary so bytes
    // compare as written.
    std::ifstream in(handset_->hostPath(ATRACE_MARKER_PATH), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The low-power statistics through both calls: every entry reports the
  // same two numbers, which are returned.
  Statistics statistics() {
    Statistics out;
    readStatistics(&out);
    return out;
  }
  void readStatistics(Statistics* out) {
    hidl_vec<PowerStatePlatformSleepState> platform;
    // Both callbacks run before their calls return, so the copies are filled before the checks
    // below.
    power_->getPlatformLowPowerStats(
        [&](const hidl_vec<PowerStatePlatformSleepState>& s, Status status) {
          EXPECT_EQ(status, Status::SUCCESS);
          platform = s;
        });
    hidl_vec<PowerStateSubsystem> subsystems;
    power_->getSubsystemLowPowerStats([&](const hidl_vec<PowerStateSubsystem>& s, Status status) {
      EXPECT_EQ(status, Status::SUCCESS);
      subsystems = s;
    });
    // An ASSERT returns from this helper on a wrong shape before any index could go out of range;
    // statistics() then returns the zeros it started with.
    ASSERT_EQ(platform.size(), 2u);
    EXPECT_EQ(platform[0].name, "DEEPIDLE");
    EXPECT_EQ(platform[1].name, "SODI3");
    ASSERT_EQ(platform[0].voters.size(), 1u);
    EXPECT_EQ(platform[0].voters[0].name, "AP");
    EXPECT_EQ(platform[1].voters.size(), 0u);
    ASSERT_EQ(subsystems.size(), 1u);
    EXPECT_EQ(subsystems[0].name, "CONSYS");
    ASSERT_EQ(subsystems[0].states.size(), 2u);
    EXPECT_EQ(subsystems[0].states[0].name, "DpIdle");
    EXPECT_EQ(subsystems[0].states[1].name, "SODI3");
    // DEEPIDLE sets the reference values that every other entry, voter and subsystem state must
    // equal.
    out->residency = platform[0].residencyInMsecSinceBoot;
    out->transitions = platform[0].totalTransitions;
    for (const auto& s : platform) {
      EXPECT_EQ(s.residencyInMsecSinceBoot, out->residency);
      EXPECT_EQ(s.totalTransitions, out->transitions);
      EXPECT_FALSE(s.supportedOnlyInSuspend);
    }
    EXPECT_EQ(platform[0].voters[0].totalTimeInMsecVoting, out->residency);
    EXPECT_EQ(platform[0].voters[0].totalNumberOfTimesVotedSinceBoot, out->transitions);
    for (const auto& s : subsystems[0].states) {
      EXPECT_EQ(s.residencyInMsecSinceBoot, out->residency);
      EXPECT_EQ(s.totalTransitions, out->transitions);
      EXPECT_EQ(s.lastEntryTimestampMs, 0u);
      EXPECT_FALSE(s.supportedOnlyInSuspend);
    }
  }

  kv::LogCapture log_;
  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<PowerDaemon> daemon_;
  sp<IPower> power_;
};

TEST_F(PowerService, FetchedFromTheImageOverTheBoardsOpenedModule) {
  fetch();
  // The object runs in this process rather than behind hwbinder.
  EXPECT_FALSE(power_->isRemote());
  // The board's module logs on open and on init; each must happen exactly once per fetch.
  EXPECT_EQ(log_.count("open power"), 1u);
  EXPECT_EQ(log_.count("init: cpu governor"), 1u);
  // Must reach the module's setFeature, which logs it as "setFeature 1 1".
  power_->setFeature(Feature::POWER_FEATURE_DOUBLE_TAP_TO_WAKE, true);
  EXPECT_EQ(log_.count("setFeature 1 1"), 1u);
}

TEST_F(PowerService, ModuleVariants) {
  struct Case {
    const char* variant;
    bool fetched;
    const char* opened;   // log fragment of the module's open, or null
    bool feature;         // setFeature reaches the module
    const char* failure;  // the service's error line when not fetched
  } cases[] = {
      {"noopen", true, nullptr, true, nullptr},
      {"nofeature", true, "open power", false, nullptr},
      {"openfails", false, nullptr, false, "Passthrough failed to load legacy HAL."},
  };
  // noopen has no open hook, so the module itself is wrapped and still initialised; nofeature
  // opens but lacks setFeature, so that call is skipped; openfails yields no service, only the
  // error line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // Each variant gets a fresh handset and a cleared log, so the counts start at zero.
    freshHandset();
    log_.clear();
    useModuleVariant(c.variant);
    sp<IPower> power = IPower::getService();
    ASSERT_EQ(power != nullptr, c.fetched);
    if (c.failure) {
      EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.failure));
      continue;
    }
    EXPECT_EQ(log_.count("open power"), c.opened ? 1u : 0u);
    EXPECT_EQ(log_.count("init: cpu governor"), 1u);
    power->setFeature(Feature::POWER_FEATURE_DOUBLE_TAP_TO_WAKE, false);
    EXPECT_EQ(log_.count("setFeature 1 0"), c.feature ? 1u : 0u);
  }
}

TEST_F(PowerService, NoModuleNoService) {
  std::error_code ec;
  // With the default module file gone, hw_get_module fails with -2 (-ENOENT) and the fetch returns
  // null.
  std::filesystem::remove(handset_->hostPath("/vendor/lib64/hw/power.default.so"), ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(IPower::getService(), nullptr);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "hw_get_module power failed: -2"));
}

// A line the service logs (info, its tag); verbose lines only while query 19
// has switched them on. "{count}", "{sec}" and "{handle}" stand for the
// screen-off count and time and the handle the daemon gave, known after the
// call.
struct Line {
  bool verbose;
  std::string text;
};
Line info(std::string text) { return {false, std::move(text)}; }
Line verbose(std::string text) { return {true, std::move(text)}; }

// One table row: the call, the request type and payload the daemon must see, and the lines logged,
// in order.
struct Sent {
  const char* call;
  std::function<void(IPower&)> run;
  int32_t type;                  // -1: nothing reaches the daemon
  std::vector<uint8_t> payload;  // as the daemon read it
  std::vector<Line> lines;
};

void replace(std::string* text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced; each placeholder appears at most once per line.
  const size_t at = text->find(from);
  if (at != std::string::npos) text->replace(at, from.size(), to);
}

TEST_F(PowerService, EveryMethodSendsItsRequest) {
  startDaemon();
  fetch();
  // scnReg sends the caller's ids, and an in-process call carries this test's own.
  const int32_t pid = getpid(), uid = static_cast<int32_t>(getuid());
  PowerAppState app{};
  strcpy(app.packName, "com.example.maps");
  strcpy(app.actName, ".Main");
  app.pid = 4321;
  app.state = 1;
  std::vector<uint8_t> appBytes(reinterpret_cast<uint8_t*>(&app),
                                reinterpret_cast<uint8_t*>(&app) + sizeof app);
  // Rows with type -1 cover refused inputs at each boundary (zyrPowerHint 13, 32 and -1,
  // zyrCusPowerHint 4, scnConfig 101, scnUltraCfg 99) and hints the service only traces or logs.
  const Sent table[] = {
      {"setInteractive(true)", [](IPower& p) { p.setInteractive(true); }, 10, {},
       {info("setInteractive Restore All")}},
      {"setInteractive(false)", [](IPower& p) { p.setInteractive(false); }, 9, {},
       {info("setInteractive Disable All {count} {sec}")}},
      {"powerHint(LAUNCH, 1)", [](IPower& p) { p.powerHint(PowerHint::LAUNCH, 1); }, 0,
       words({8, 0x0FFFFFFF}), {info("PowerHint hint:8, data:1")}},
      {"powerHint(LAUNCH, 0)", [](IPower& p) { p.powerHint(PowerHint::LAUNCH, 0); }, 0,
       words({8, 0}), {info("PowerHint hint:8, data:0")}},
      {"powerHint(INTERACTION, 100)",
       [](IPower& p) { p.powerHint(PowerHint::INTERACTION, 100); }, -1, {}, {}},
      {"powerHintAsync(LAUNCH, 7)", [](IPower& p) { p.powerHintAsync(PowerHint::LAUNCH, 7); }, 0,
       words({8, 0x0FFFFFFF}), {info("powerHintAsync hint:8, data:7")}},
      {"powerHintAsync(VSYNC, 1)", [](IPower& p) { p.powerHintAsync(PowerHint::VSYNC, 1); }, -1,
       {}, {}},
      {"powerHintAsync_1_2",
       [](IPower& p) {
         p.powerHintAsync_1_2(static_cast<android::hardware::power::V1_2::PowerHint>(8), 1);
       },
       -1, {}, {verbose("powerHintAsync_1_2 hint:8, data:1")}},
      {"zyrPowerHint(13)", [](IPower& p) { p.zyrPowerHint(static_cast<ZyrPowerHint>(13), 5); }, -1,
       {}, {verbose("zyrPowerHint hint:13, data:5")}},
      {"zyrPowerHint(14)", [](IPower& p) { p.zyrPowerHint(static_cast<ZyrPowerHint>(14), 5); }, 0,
       words({14, 5}), {verbose("zyrPowerHint hint:14, data:5")}},
      {"zyrPowerHint(31)", [](IPower& p) { p.zyrPowerHint(static_cast<ZyrPowerHint>(31), -2); },
       0, words({31, -2}), {verbose("zyrPowerHint hint:31, data:-2")}},
      {"zyrPowerHint(32)", [](IPower& p) { p.zyrPowerHint(static_cast<ZyrPowerHint>(32), 5); }, -1,
       {}, {verbose("zyrPowerHint hint:32, data:5")}},
      {"zyrPowerHint(-1)", [](IPower& p) { p.zyrPowerHint(static_cast<ZyrPowerHint>(-1), 5); }, -1,
       {}, {verbose("zyrPowerHint hint:-1, data:5")}},
      {"zyrCusPowerHint(3)", [](IPower& p) { p.zyrCusPowerHint(3, 9); }, 1, words({3, 9}),
       {info("zyrCusPowerHint hint:3, data:9")}},
      {"zyrCusPowerHint(-7)", [](IPower& p) { p.zyrCusPowerHint(-7, 9); }, 1, words({-7, 9}),
       {info("zyrCusPowerHint hint:-7, data:9")}},
      {"zyrCusPowerHint(4)", [](IPower& p) { p.zyrCusPowerHint(4, 9); }, -1, {},
       {info("zyrCusPowerHint hint:4, data:9")}},
      {"notifyAppState",
       [](IPower& p) {
         p.notifyAppState("com.example.maps", ".Main", 4321, static_cast<ZyrActState>(1));
       },
       2, appBytes, {info("notifyAppState pack:com.example.maps, act:.Main, pid:4321, state:1")}},
      {"querySysInfo(5, 6)", [](IPower& p) { p.querySysInfo(static_cast<ZyrQueryCmd>(5), 6); }, 3,
       words({5, 6, -1}), {verbose("querySysInfo cmd:5, param:6")}},
      {"scnReg", [](IPower& p) { p.scnReg(); }, 4, words({-1, 0, 0, pid, uid, 0, 0}),
       {verbose("scnReg"), info("scnReg hdl:{handle}")}},
      {"scnConfig(cmd 100)",
       [](IPower& p) { p.scnConfig(1, static_cast<ZyrPowerCmd>(100), 2, 3, 4, 5); }, 5,
       words({1, 100, 0, 2, 3, 4, 5}),
       {verbose("scnConfig hdl:1, cmd:100, param1:2, param2:3, param3:4, param4:5")}},
      {"scnConfig(cmd 101)",
       [](IPower& p) { p.scnConfig(1, static_cast<ZyrPowerCmd>(101), 2, 3, 4, 5); }, -1, {},
       {verbose("scnConfig hdl:1, cmd:101, param1:2, param2:3, param3:4, param4:5"),
        info("scnConfig err cmd:101")}},
      {"scnUnreg", [](IPower& p) { p.scnUnreg(1); }, 6, words({1, 0, 0, 0, 0, 0, 0}),
       {info("scnUnreg hdl:1")}},
      {"scnEnable", [](IPower& p) { p.scnEnable(1, 2500); }, 7, words({1, 0, 2500, 0, 0, 0, 0}),
       {info("scnEnable hdl:1, timeout:2500")}},
      {"scnDisable", [](IPower& p) { p.scnDisable(1); }, 8, words({1, 0, 0, 0, 0, 0, 0}),
       {info("scnDisable hdl:1")}},
      {"scnUltraCfg(cmd 99)", [](IPower& p) { p.scnUltraCfg(1, 99, 2, 3, 4, 5); }, -1, {},
       {verbose("scnUltaCfg hdl:1, cmd:99, param1:2, param2:3, param3:4, param4:5"),
        info("scnUltraCfg err cmd:99")}},
      {"scnUltraCfg(cmd 100)", [](IPower& p) { p.scnUltraCfg(1, 100, 2, 3, 4, 5); }, 11,
       words({1, 100, 0, 2, 3, 4, 5}),
       {verbose("scnUltaCfg hdl:1, cmd:100, param1:2, param2:3, param3:4, param4:5")}},
  };
  // Once with the verbose lines off, once with them on.
  for (bool verbosePass : {false, true}) {
    SCOPED_TRACE(verbosePass ? "verbose" : "quiet");
    // Switches verbose lines on for the second pass; its own log line is cleared before the first
    // row is checked.
    if (verbosePass) power_->querySysInfo(static_cast<ZyrQueryCmd>(19), 1);
    for (const Sent& s : table) {
      SCOPED_TRACE(s.call);
      // Both records are cleared per row, so each row sees only its own request and lines.
      daemon_->clearRequests();
      log_.clear();
      s.run(*power_);
      // The exchange is over when the method returns.
      std::vector<kv::outside::PowerdRequestSeen> got = daemon_->requests();
      // The method is synchronous, so the request list is complete at this point.
      if (s.type < 0) {
        EXPECT_TRUE(got.empty());
      } else {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, s.type);
        EXPECT_EQ(got[0].payload, s.payload);
      }
      // Read after the call, so {count} and {sec} reflect a screen-off it just noted; {sec} is
      // residency / 1000, so 120000 ms gives 120.
      const Statistics now = statistics();
      const auto scenarios = daemon_->scenarios();
      std::vector<std::string> want;
      for (const Line& line : s.lines) {
        if (line.verbose && !verbosePass) continue;
        std::string text = line.text;
        replace(&text, "{count}", std::to_string(now.transitions));
        replace(&text, "{sec}", std::to_string(now.residency / 1000));
        // The newest scenario carries the handle scnReg was given; the text becomes "?" when the
        // daemon holds none.
        replace(&text, "{handle}", scenarios.empty() ? "?" : std::to_string(scenarios.back().handle));
        want.push_back(text);
      }
      std::vector<std::string> logged;
      for (const kv::LogEntry& e : log_.entries()) {
        // Only the service's tag counts, and every line, verbose or not, must be at info priority.
        if (e.tag != kTag) continue;
        EXPECT_EQ(e.priority, ANDROID_LOG_INFO) << e.text;
        logged.push_back(e.text);
      }
      // Compared as whole ordered lists, so an extra, missing or reordered line fails the row.
      EXPECT_EQ(logged, want);
    }
  }
}

TEST_F(PowerService, RefusedCommandsSayWhy) {
  startDaemon();
  fetch();
  // Each sits just past its accepted range: 100 is the last scnConfig command and the first
  // scnUltraCfg one.
  power_->scnConfig(3, static_cast<ZyrPowerCmd>(101), 0, 0, 0, 0);
  power_->scnUltraCfg(3, 99, 0, 0, 0, 0);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag, "scnConfig err cmd:101"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag, "scnUltraCfg err cmd:99"));
}

TEST_F(PowerService, AppStateNamesAreCutAt255Bytes) {
  startDaemon();
  fetch();
  // 300 bytes, longer than the 256-byte field; only the first 255 should arrive, then the
  // terminator.
  const std::string longName(300, 'p');
  power_->notifyAppState(longName, "", 1, static_cast<ZyrActState>(0));
  std::vector<kv::outside::PowerdRequestSeen> got = daemon_->requests();
  ASSERT_EQ(got.size(), 1u);
  // The daemon must read the whole fixed-size record, not only the strings.
  ASSERT_EQ(got[0].payload.size(), sizeof(PowerAppState));
  PowerAppState app;
  memcpy(&app, got[0].payload.data(), sizeof app);
  EXPECT_EQ(std::string(app.packName), longName.substr(0, 255));
  EXPECT_STREQ(app.actName, "");
}

TEST_F(PowerService, RepliesAreReadWhereTheMethodSays) {
  startDaemon();
  fetch();
  // The daemon answers 42 to query 5, and the service returns it from the reply's third word.
  daemon_->setQueryAnswer(5, 42);
  EXPECT_EQ(power_->querySysInfo(static_cast<ZyrQueryCmd>(5), 0), 42);
  EXPECT_EQ(power_->querySysInfo(static_cast<ZyrQueryCmd>(6), 0), -1);  // unknown to the daemon
  int32_t first = power_->scnReg();
  int32_t second = power_->scnReg();
  // Handles are positive and differ per registration.
  EXPECT_GT(first, 0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag, "scnReg hdl:" + std::to_string(second)));
  power_->scnEnable(first, 1000);
  std::vector<kv::outside::PowerdScenario> kept = daemon_->scenarios();
  ASSERT_EQ(kept.size(), 2u);
  // The scenario records the registering pid, and scnEnable marks it enabled.
  EXPECT_EQ(kept[0].pid, getpid());
  EXPECT_TRUE(kept[0].enabled);
  power_->scnUnreg(first);
  // Unregistering drops exactly that one scenario.
  EXPECT_EQ(daemon_->scenarios().size(), 1u);
}

// A daemon that is absent or answers badly leaves the void methods quiet and
// the answering ones at -1.
TEST_F(PowerService, WithoutAGoodReplyAnswersAreMinusOne) {
  // nullopt runs with no daemon at all; each fault is a different way for the exchange to fail.
  const std::optional<PowerdFault> cases[] = {std::nullopt, PowerdFault::kRefuse,
                                              PowerdFault::kCloseEarly, PowerdFault::kBadType,
                                              PowerdFault::kOversized, PowerdFault::kUnknownItem};
  for (const auto& fault : cases) {
    SCOPED_TRACE(fault ? static_cast<int>(*fault) : -1);
    // Drops the previous case's daemon; for nullopt none is started again.
    daemon_.reset();
    if (fault) {
      startDaemon();
      daemon_->setFault(*fault);
    }
    fetch();
    EXPECT_EQ(power_->querySysInfo(static_cast<ZyrQueryCmd>(5), 0), -1);
    EXPECT_EQ(power_->scnReg(), -1);
    // The void methods still return an OK Return when the daemon fails.
    EXPECT_TRUE(power_->setInteractive(true).isOk());
    EXPECT_TRUE(power_->powerHint(PowerHint::LAUNCH, 1).isOk());
  }
}

TEST_F(PowerService, VerboseLinesFollowQuery19EvenWithoutADaemon) {
  fetch();
  // The switch is off when the library loads, so this verbose line is not logged.
  power_->powerHintAsync_1_2(static_cast<android::hardware::power::V1_2::PowerHint>(3), 4);
  EXPECT_EQ(log_.count("powerHintAsync_1_2 hint:3, data:4"), 0u);
  // Without a daemon the query answers -1, yet it switches the verbose lines on.
  EXPECT_EQ(power_->querySysInfo(static_cast<ZyrQueryCmd>(19), 1), -1);
  power_->powerHintAsync_1_2(static_cast<android::hardware::power::V1_2::PowerHint>(3), 4);
  EXPECT_EQ(log_.count("powerHintAsync_1_2 hint:3, data:4"), 1u);
  // The switch belongs to the library: a second object sees it.
  sp<IPower> other = IPower::getService();
  ASSERT_NE(other, nullptr);
  // Logged through the other object, so the switch is process-wide.
  other->scnUltraCfg(1, 100, 0, 0, 0, 0);
  EXPECT_EQ(log_.count("scnUltaCfg hdl:1, cmd:100"), 1u);
  power_->querySysInfo(static_cast<ZyrQueryCmd>(19), 7);  // other values leave it
  power_->scnReg();
  // Without a daemon scnReg logs no handle line, so this match can only be its verbose line,
  // showing that 7 left the switch on.
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag, "scnReg"));
  power_->querySysInfo(static_cast<ZyrQueryCmd>(19), 0);
  // Cleared after switching off, so only the following call is checked.
  log_.clear();
  power_->scnReg();
  EXPECT_FALSE(log_.contains(ANDROID_LOG_INFO, kTag, "scnReg"));
}

TEST_F(PowerService, HintsOpenTraceSectionsOnlyUnderHalOrPowerTags) {
  startDaemon();
  fetch();
  ASSERT_TRUE(handset_->writeFile(ATRACE_MARKER_PATH, ""));
  // No tag property is set yet, so no section is written.
  power_->powerHint(PowerHint::LAUNCH, 1);
  EXPECT_EQ(marker(), "");

  const std::string pid = std::to_string(getpid());
  struct Case {
    PowerHint hint;
    int32_t data;
    const char* section;
  } cases[] = {
      {PowerHint::VSYNC, 1, "VSYNC requested"},
      {PowerHint::VSYNC, 0, "VSYNC not requested"},
      {PowerHint::INTERACTION, 100, "INTERACTION 100 ms"},
      {PowerHint::VIDEO_ENCODE, 0, "VIDEO_ENCODE"},
      {PowerHint::VIDEO_DECODE, 0, "VIDEO_DECODE"},
      {PowerHint::LOW_POWER, 1, "LOW_POWER activated"},
      {PowerHint::SUSTAINED_PERFORMANCE, 0, "SUSTAINED_PERFORMANCE deactivated"},
      {PowerHint::VR_MODE, 1, "VR_MODE activated"},
      {PowerHint::LAUNCH, 1, "LAUNCH start"},
      {PowerHint::LAUNCH, 0, "LAUNCH end"},
      {static_cast<PowerHint>(99), 0, "UNKNOWN"},
  };
  // Each value enables one of the two tags, HAL and power, and either alone must open sections.
  for (const char* tags : {"0x800", "0x20000"}) {
    ASSERT_EQ(property_set(ATRACE_TAGS_PROPERTY, tags), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.section);
      ASSERT_TRUE(handset_->writeFile(ATRACE_MARKER_PATH, ""));
      power_->powerHintAsync(c.hint, c.data);
      // A begin record with pid and section name, followed directly by the end record; hints that
      // send nothing to the daemon still get their section.
      EXPECT_EQ(marker(), "B|" + pid + "|" + c.section + "E|" + pid);
    }
  }
}

TEST_F(PowerService, StatisticsStartAtZeroAndCountScreenOffs) {
  // The count lives in the library: only a copy this process has not loaded
  // yet starts from nothing. Each handset stages its own copy.
  const std::string library = handset_->hostPath(kLibrary);
  // Guards the premise: a copy loaded already could hold non-zero counters.
  ASSERT_FALSE(loaded(library)) << "this handset's library is loaded already";
  fetch();
  ASSERT_TRUE(loaded(library));
  const Statistics first = statistics();
  // Before any screen-off the record is zero seconds and a zero count.
  EXPECT_EQ(first.residency, 0u);
  EXPECT_EQ(first.transitions, 0u);

  auto bootSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint64_t>(now.tv_sec);
  };
  const uint64_t before = bootSeconds();
  power_->setInteractive(false);
  power_->setInteractive(true);
  power_->setInteractive(false);
  const uint64_t after = bootSeconds();
  const Statistics second = statistics();
  // Only the two false calls count; true sends screen-on without touching the record.
  EXPECT_EQ(second.transitions, 2u);
  // Residency is the last screen-off's boot-time seconds times 1000, so it lies between the
  // seconds read before and after: 120 and 121 bound it to 120000 through 121000.
  EXPECT_GE(second.residency, before * 1000);
  EXPECT_LE(second.residency, after * 1000);
  EXPECT_EQ(second.residency % 1000, 0u);
}

// Threads call one service object at once, and each call must get its own reply, not another
// thread's.
TEST_F(PowerService, ConcurrentCallersEachGetTheirOwnExchange) {
  startDaemon();
  fetch();
  // 100 registrations and 100 launch hints in total.
  constexpr int kThreads = 4, kCalls = 25;
  std::vector<std::vector<int32_t>> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &handles] {
      for (int i = 0; i < kCalls; ++i) {
        handles[t].push_back(power_->scnReg());
        // Both data values reach the daemon, since LAUNCH is sent whether data is 0 or 1.
        power_->powerHint(PowerHint::LAUNCH, i & 1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<int32_t> distinct;
  for (const auto& list : handles)
    for (int32_t h : list) {
      EXPECT_GT(h, 0);
      distinct.insert(h);
    }
  // Every handle differs from every other: 4 * 25 = 100 distinct values.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kCalls));
  // Two requests per iteration, 200 in all, with none lost or merged.
  EXPECT_EQ(daemon_->requests().size(), static_cast<size_t>(2 * kThreads * kCalls));
}

}  // namespace
