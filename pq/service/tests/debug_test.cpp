// The debug command language: one table of command lines with their replies
// and what they change, bad input, the handle checks and a busy service.
#include <signal.h>
#include <sys/stat.h>

#include <functional>

#include "pq_fixture.h"

namespace pqtest {
namespace {

using android::hardware::hidl_handle;
using android::hardware::hidl_string;
using android::hardware::hidl_vec;

// Each helper talks to the running service through pq_, and every test below calls startService
// before using them.
class Debug : public PQService {
 public:
  // The table's checks reach the display and the helpers below.
  using PQService::display_;
  using PQService::tuningWords;

  // Runs debug with `options` into a pipe; the reply.
  std::string debug(const std::vector<std::string>& options) {
    // The write end goes to the service as the handle's only fd; the test keeps the read end.
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    native_handle_t* handle = native_handle_create(1, 0);
    handle->data[0] = fds[1];
    hidl_vec<hidl_string> words;
    words.resize(options.size());
    for (size_t i = 0; i < options.size(); i++) words[i] = options[i];
    pq_->debug(hidl_handle(handle), words);
    // native_handle_delete frees only the handle and leaves its fd open, so the write end is
    // closed separately below.
    native_handle_delete(handle);
    // Without this close, the read loop would never see end of file and would block.
    close(fds[1]);
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    return reply;
  }
  int32_t tuningField(int32_t module, int32_t field) {
    // -1 shows that the callback never ran. The Result is ignored, so a refused buffer or unknown
    // module reads as the 0 the service puts in its place.
    int32_t value = -1;
    pq_->getTuningField(module, field, [&](Result, int32_t v) { value = v; });
    return value;
  }
  bool blueLightOn() {
    // The Result is ignored here as well; only the flag is taken.
    bool on = false;
    pq_->getBlueLightEnabled([&](Result, bool v) { on = v; });
    return on;
  }
};

struct Case {
  const char* name;
  std::vector<std::string> options;
  std::string reply;  // as written, the final "\n" included
  // May be null, and then only the reply is compared.
  std::function<void(Debug&)> check;
};

// All cases run in order against one service, so later cases see the effects of earlier ones: the
// nits read expects the 500 written just before it, and "the table again" follows the test table
// being switched on.
TEST_F(Debug, CommandLinesAnswerAndAct) {
  startService();
  // The cases read and write fields held in the shared block, so the block must be ready first.
  ASSERT_TRUE(waitForAshmem());
  const Case cases[] = {
      {"a debug level", {"--debug_level", "0x10"}, "Debug level = 0x10\n\n", nullptr},
      {"only the last message stays", {"--debug_level", "4", "--query_ur"}, "UR is supported: no\n\n", nullptr},
      {"a prefix selects the first command it begins", {"--ccorr"}, "CCORR Debug On\n", nullptr},
      {"ccorr debug off", {"--ccorrnormal"}, "CCORR Debug Off\n", nullptr},
      {"coefficients by hand",
       {"--ccorrcoef", "1024", "0", "0", "0", "1024", "0", "0", "0", "512"},
       " 1024     0     0\n    0  1024     0\n    0     0   512\n\n",
       [](Debug& t) { EXPECT_EQ(512u, t.display_->state().ccorr.coef[2][2]); }},
      {"missing coefficients are 0", {"--ccorrcoef", "7"}, "    7     0     0\n    0     0     0\n    0     0     0\n\n",
       [](Debug& t) { EXPECT_EQ(7u, t.display_->state().ccorr.coef[0][0]); }},
      {"a gamma index", {"--gammaidx", "3"}, "set gamma index( 3)\n", nullptr},
      {"a gamma index without its number", {"--gammaidx"}, "format wrong\n", nullptr},
      {"blue light on", {"--bl", "on"}, "Blue light: on\nStrength: 128\n\n",
       [](Debug& t) { EXPECT_TRUE(t.blueLightOn()); }},
      {"blue light off by a prefix of 0", {"--bl", "0"}, "Blue light: off\nStrength: 128\n\n",
       [](Debug& t) { EXPECT_FALSE(t.blueLightOn()); }},
      {"blue light without a word", {"--bl"}, "on/off?\n\n", nullptr},
      {"the blue-light debug level", {"--bl_debug", "3"}, "Debug level = 0x3\n\n", nullptr},
      {"the transition engine", {"--transition", "1"}, "Transition: on\n\n",
       [](Debug& t) { EXPECT_EQ(1, t.tuningField(0x30, 0)); }},
      {"the colour engine bypassed", {"--disp_color", "off"}, "DISP_COLOR: bypass\n\n",
       [](Debug& t) { EXPECT_EQ(1, t.display_->state().colorBypass); }},
      {"over-drive", {"--od", "1"}, "OD enabled = 1\n\n",
       [](Debug& t) { EXPECT_EQ(1u, t.display_->state().overdrive.enable); }},
      {"an ALI sample", {"--wALI", "1", "2", "3", "4"}, "Overwrite ALI(ret=0) R=   1 G=   2 B=   3 W=   4\n\n",
       nullptr},
      {"an ALI sample short of a channel", {"--wALI", "1", "2", "3"}, "R G B W?\n\n", nullptr},
      {"a tuning field written", {"--setTuning", "0x30", "1", "5"}, "setTuning       30        1        5\n\n",
       [](Debug& t) { EXPECT_EQ(5, t.tuningField(0x30, 1)); }},
      {"a tuning field read", {"--getTuning", "0x30", "2"}, "getTuning       30        2        c\n\n", nullptr},
      {"a tuning module that does not exist",
       {"--setTuning", "0x999", "0", "0"},
       "--setTuning: module 0x999 field 0x0 refused\nsetTuning      999        0        0\n\n", nullptr},
      {"panel nits written", {"--setExternalPanelNits", "500"}, "setExternalPanelNits[500]\n",
       [](Debug& t) { EXPECT_EQ(500, t.tuningWords(12, 1)[0]); }},
      {"panel nits read", {"--getExternalPanelNits"}, "getExternalPanelNits[500]\n", nullptr},
      // The property keeps the value as the next start reads it (decimal),
      // and the tuning field takes it at once.
      {"a tuning property set",
       {"--pqparam_debug_property", "persist.vendor.sys.pq.adl.idx", "0x10"},
       "Property name = persist.vendor.sys.pq.adl.idx, value =  16\n\n",
       [](Debug& t) {
         // Given as 0x10 but stored as 16, because initPQProperty reads the property with atoi,
         // which would read "0x10" as 0.
         EXPECT_EQ("16", property("persist.vendor.sys.pq.adl.idx"));
         EXPECT_EQ(16, t.tuningWords(5, 1)[0]);
       }},
      {"a property that is no tuning property",
       {"--pqparam_debug_property", "persist.vendor.other"},
       "Property name = persist.vendor.other, Set pqparam_debug_property failed\n\n",
       [](Debug&) { EXPECT_EQ("", property("persist.vendor.other")); }},
      {"the sharpness level of a mode", {"--pqparam_debug_shp", "0", "1", "5"},
       "set mode: 0, scenario: 1, shp level = 5\n\n", nullptr},
      {"the sharpness test table", {"--pqparam_debug_on"}, "pqparam_debug On\n\n", nullptr},
      {"the table again", {"--pqparam_debug_off"}, "pqparam_debug Off\n\n", nullptr},
      {"factory gamma", {"--nvgamma"}, "Factory Gamma is not supported\n\n", nullptr},
      {"the customised gamma table", {"--custgamma"}, "Cust Gamma\n", nullptr},
      {"hardware writes", {"--Write"}, "HW Write cmd not supported in user load\n", nullptr},
      {"hardware reads", {"--Read"}, "HW Read cmd not supported in user load\n", nullptr},
      {"the ambient-adaptive display", {"--chameleon"}, "Chameleon is not supported\n\n", nullptr},
      {"ambient light by hand", {"--wAmbientLightCT"}, "Chameleon is not supported\n\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply, debug(c.options));
    // The check runs after the reply has been read, so the command has already acted.
    if (c.check) c.check(*this);
  }
}

// Bad input is answered and changes nothing.
TEST_F(Debug, BadInputIsAnsweredAndChangesNothing) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  // The first frame's coefficient write follows its register write.
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_CCORR_COEF, 1, 20s));
  // Counted after the first frame's write, so any later change can only come from the bad cases.
  const uint64_t coefficientWrites = display_->count(DISP_IOCTL_SET_CCORR_COEF);
  const uint64_t gammaWrites = display_->count(DISP_IOCTL_SET_GAMMA_TABLE);
  const Case cases[] = {
      {"no options", {}, "\n", nullptr},
      {"an unknown option", {"--nothing"}, "unknown option '--nothing'\n\n", nullptr},
      {"a lone dash", {"-"}, "unknown option '-'\n\n", nullptr},
      {"two dashes select nothing", {"--"}, "unknown option '--'\n\n", nullptr},
      // The whole line is checked before anything runs.
      {"an extra argument", {"--ccorrnormal", "7"}, "unknown option '7'\n\n", nullptr},
      {"an extra argument after complete coefficients",
       {"--ccorrcoef", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "unknown option '10'\n\n", nullptr},
      {"bad input after a command that acts", {"--bl", "on", "--od", "x"}, "--od: 'x' is not a number\n\n",
       [](Debug& t) { EXPECT_FALSE(t.blueLightOn()); }},
      {"a level that is no number", {"--debug_level", "abc"}, "--debug_level: 'abc' is not a number\n\n", nullptr},
      {"a level with trailing text", {"--debug_level", "12x"}, "--debug_level: '12x' is not a number\n\n", nullptr},
      {"a number too large", {"--od", "0x1FFFFFFFF"},
       "--od: '0x1FFFFFFFF' is not a number\n\n", nullptr},
      {"a coefficient beyond 12 bits", {"--ccorrcoef", "1024", "5000", "0"},
       "--ccorrcoef: 5000 is out of range (0..4095)\n\n", nullptr},
      {"a negative coefficient", {"--ccorrcoef", "-1"}, "--ccorrcoef: -1 is out of range (0..4095)\n\n", nullptr},
      {"a gamma index that is no number", {"--gammaidx", "three"}, "--gammaidx: 'three' is not a number\n\n",
       nullptr},
      {"a blue-light word that is neither", {"--bl", "maybe"}, "--bl: 'maybe' is neither on nor off\n\n",
       [](Debug& t) { EXPECT_FALSE(t.blueLightOn()); }},
      {"a command where an argument belongs", {"--setTuning", "0x30", "--query_ur"},
       "--setTuning: argument missing\n\n",
       [](Debug& t) { EXPECT_EQ(0, t.tuningField(0x30, 0)); }},
      {"over-drive without a value", {"--od"}, "--od: argument missing\n\n", nullptr},
      {"a property value that is no number", {"--pqparam_debug_property", "persist.vendor.sys.pq.adl.idx", "on"},
       "--pqparam_debug_property: 'on' is not a number\n\n",
       [](Debug&) { EXPECT_EQ("0", property("persist.vendor.sys.pq.adl.idx")); }},
      {"a property without its value", {"--pqparam_debug_property", "persist.vendor.sys.pq.adl.idx"},
       "--pqparam_debug_property: argument missing\n\n", nullptr},
      {"nits out of range", {"--setExternalPanelNits", "-5"},
       "--setExternalPanelNits: -5 is out of range (0..2147483647)\n\n",
       [](Debug& t) { EXPECT_EQ(300, t.tuningWords(12, 1)[0]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply, debug(c.options));
    if (c.check) c.check(*this);
  }
  // No coefficient write happened, not even for the --ccorrcoef cases whose leading values were
  // valid.
  EXPECT_EQ(coefficientWrites, display_->count(DISP_IOCTL_SET_CCORR_COEF));
  EXPECT_EQ(gammaWrites, display_->count(DISP_IOCTL_SET_GAMMA_TABLE));
}

// The listing of the tuning properties: one line per property, in name order.
TEST_F(Debug, PropertyListingShowsEveryTuningProperty) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  std::string reply = debug({"--pqparam_debug_property"});
  size_t lines = 0;
  std::string previous;
  // 16 is the length of "Property name = ", so each name runs from there up to the next comma.
  for (size_t at = reply.find("Property name = "); at != std::string::npos;
       at = reply.find("Property name = ", at + 1)) {
    size_t end = reply.find(',', at);
    std::string name = reply.substr(at + 16, end - at - 16);
    // Strict order means the names are sorted and none repeats; the empty starting string sorts
    // before any name.
    EXPECT_LT(previous, name);
    previous = name;
    lines++;
  }
  // 20 lines, one for each named entry of kTuningProperties; the nameless panel-nits entry has no
  // property to list.
  EXPECT_EQ(20u, lines) << reply;
  // The table's default, printed in decimal with no padding.
  EXPECT_NE(reply.find("Property name = vendor.debug.pq.dre.demowin.x, value = 536805376\n"), std::string::npos)
      << reply;
}

// A value the property store refuses is reported; the tuning field still
// takes it.
TEST_F(Debug, APropertyTheStoreRefusesIsReported) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  // Writers serialise on the store's lock file: a folder in its place makes
  // every write fail, while reads go on.
  const std::string lock = handset_->hostPath("/dev/__properties__/.lock");
  // The lock file is removed first, because mkdir fails on a path that already exists.
  ASSERT_EQ(0, unlink(lock.c_str()));
  ASSERT_EQ(0, mkdir(lock.c_str(), 0755));
  std::string reply = debug({"--pqparam_debug_property", "persist.vendor.sys.pq.adl.idx", "3"});
  // The folder is removed before the checks, so a failing expectation does not leave the store
  // unwritable for later tests.
  ASSERT_EQ(0, rmdir(lock.c_str()));
  EXPECT_EQ(
      "--pqparam_debug_property: persist.vendor.sys.pq.adl.idx = 3 refused by the property store\n"
      "Property name = persist.vendor.sys.pq.adl.idx, value =  3\n\n",
      reply);
  // The property keeps its earlier value, so it and the block field now differ.
  EXPECT_EQ("0", property("persist.vendor.sys.pq.adl.idx"));
  EXPECT_EQ(3, tuningWords(5, 1)[0]);
}

// A reader that has gone before the reply (a dump tool that timed out) costs
// the reply and an error line, not the process; the caller's thread keeps its
// signal mask and has no SIGPIPE left pending.
TEST_F(Debug, AReaderThatHasGoneCostsAnErrorNotTheProcess) {
  startService();
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  // With the read end closed, any write to the pipe fails with EPIPE and raises SIGPIPE unless the
  // signal is blocked or ignored.
  close(fds[0]);
  native_handle_t* handle = native_handle_create(1, 0);
  handle->data[0] = fds[1];
  hidl_vec<hidl_string> words;
  words.resize(1);
  words[0] = "--query_ur";
  pq_->debug(hidl_handle(handle), words);
  native_handle_delete(handle);
  close(fds[1]);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] debug reply not written: Broken pipe"));
  sigset_t mask, pending;
  // The checks below require the service to leave SIGPIPE unblocked on the calling thread and to
  // leave none pending.
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, nullptr, &mask));
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
  ASSERT_EQ(0, sigpending(&pending));
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  // The service still answers a later request normally.
  EXPECT_EQ("UR is supported: no\n\n", debug({"--query_ur"}));
}

// The transition dump of debug bit 0x04 carries the backlight word.
TEST_F(Debug, TransitionDumpWithTheDebugLevel) {
  startService();
  ASSERT_EQ("Debug level = 0x4\n\n", debug({"--debug_level", "4"}));
  // --transition accepts "on" as well as the "1" used in the table test.
  ASSERT_EQ("Transition: on\n\n", debug({"--transition", "on"}));
  EXPECT_TRUE(waitForLog("[PQ_SERVICE] Transition: bl:1024"));
}

// Someone holds the service's lock for longer than the four attempts: the
// reply says so and no command runs.
TEST_F(Debug, ABusyServiceAnswersUnresponsive) {
  startService();
  // The service has already switched the event control once, so the listener set below stalls a
  // later switch, the one made by setPQMode.
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, 1, 20s));
  std::atomic<bool> stalled{false};
  // The listener runs for each display ioctl; stalled makes it stall only the first matching one.
  display_->setListener([&](unsigned long request, const void*, size_t) {
    // The first event switch of a method: issued with the service's lock held.
    if (request == DISP_IOCTL_CCORR_EVENTCTL && !stalled.exchange(true)) std::this_thread::sleep_for(2500ms);
  });
  // setPQMode blocks in the stalled ioctl for 2.5 s while it holds the service's lock.
  std::thread method([&] { pq_->setPQMode(1, 0); });
  while (!stalled) std::this_thread::sleep_for(1ms);
  // The stall outlasts debug's lock attempts, so debug answers without running --debug_level.
  EXPECT_EQ("PQService appears to be unresponsive, dumping anyways (no locks held)\n\n",
            debug({"--debug_level", "1"}));
  // The thread must be joined before it is destroyed, because destroying a joinable std::thread
  // terminates the process; joining also ends the stalled call before the listener changes.
  method.join();
  // Cleared so that display writes made after this test do not run a listener holding references
  // to this test's locals.
  display_->setListener(nullptr);
}

}  // namespace
}  // namespace pqtest
