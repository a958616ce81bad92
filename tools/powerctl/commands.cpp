/*
 * Turns powerctl's script lines into calls on the power service. run matches the first word, plus
 * the second for scn commands, against the command table and insists on the exact argument count.
 * It then echoes the line and passes the remaining words to a handler. Handlers parse words into
 * int32 values or hint names, call the service through the Session, and return false only for
 * words they cannot parse. Around each handler, run counts the requests the in-process daemon has
 * logged before the call and prints only those added after it. The Session lasts the whole script,
 * so a handle from scn reg works in later lines.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "power/power_request.h"
#include "powerctl.h"

namespace powerctl {

namespace {

using android::hardware::hidl_string;
using android::hardware::hidl_vec;
using android::hardware::power::V1_0::Feature;
using android::hardware::power::V1_0::PowerHint;
using android::hardware::power::V1_0::PowerStatePlatformSleepState;
using android::hardware::power::V1_0::Status;
using android::hardware::power::V1_1::PowerStateSubsystem;
using vendor::korvalen::hardware::power::V2_0::ZyrActState;
using vendor::korvalen::hardware::power::V2_0::ZyrPowerCmd;
using vendor::korvalen::hardware::power::V2_0::ZyrPowerHint;
using vendor::korvalen::hardware::power::V2_0::ZyrQueryCmd;

// Base 0 lets strtoll take decimal, 0x hex and leading-0 octal, so "010" reads as 8. Trailing
// characters and values outside int32, such as 99999999999, are refused.
bool number(const std::string& text, int32_t* out) {
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 0);
  // The empty test is needed: for "" strtoll stops at the terminator and returns 0, which would
  // otherwise pass as a valid 0.
  if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Parses args[from] onward into out[0], out[1], and so on, so out must hold args.size() - from
// values. That holds here because run has already checked the exact count; for example,
// app-state's four words fill v[0] and v[1] from words 2 and 3. On a failure, the values parsed
// before it stay written.
bool numbers(const std::vector<std::string>& args, size_t from, int32_t* out) {
  for (size_t i = from; i < args.size(); ++i)
    if (!number(args[i], &out[i - from])) return false;
  return true;
}

// Only the words on, 1, off and 0 are accepted; anything else, such as maybe, is a parse failure.
bool onOff(const std::string& text, bool* on) {
  if (text == "on" || text == "1") *on = true;
  else if (text == "off" || text == "0") *on = false;
  else return false;
  return true;
}

// Hint names of android.hardware.power@1.0, or a number.
bool hintOf(const std::string& text, PowerHint* hint) {
  static const char* const kNames[] = {"vsync",     "interaction", "video_encode",
                                       "video_decode", "low_power", "sustained_performance",
                                       "vr_mode",   "launch"};
  // Matching ignores case and maps position i to hint i + 1, so vsync is 1 and launch is 8; the
  // order of kNames therefore fixes the values sent.
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    if (strcasecmp(text.c_str(), kNames[i]) == 0) {
      *hint = static_cast<PowerHint>(i + 1);
      return true;
    }
  }
  // Anything that is not a name is taken as a number and cast to PowerHint without a range check,
  // so values beyond the named hints can be sent.
  int32_t n;
  if (!number(text, &n)) return false;
  *hint = static_cast<PowerHint>(n);
  return true;
}

// Handlers index a[0] and a[1] without checks because run calls them only with exactly the count
// in their table entry.
bool interactive(Session& s, const std::vector<std::string>& a) {
  bool on;
  if (!onOff(a[0], &on)) return false;
  s.power->setInteractive(on);
  return true;
}

bool hint(Session& s, const std::vector<std::string>& a) {
  PowerHint h;
  int32_t data;
  if (!hintOf(a[0], &h) || !number(a[1], &data)) return false;
  s.power->powerHint(h, data);
  return true;
}

bool hintAsync(Session& s, const std::vector<std::string>& a) {
  PowerHint h;
  int32_t data;
  if (!hintOf(a[0], &h) || !number(a[1], &data)) return false;
  s.power->powerHintAsync(h, data);
  return true;
}

bool zyrHint(Session& s, const std::vector<std::string>& a) {
  int32_t v[2];
  if (!numbers(a, 0, v)) return false;
  s.power->zyrPowerHint(static_cast<ZyrPowerHint>(v[0]), v[1]);
  return true;
}

bool cusHint(Session& s, const std::vector<std::string>& a) {
  int32_t v[2];
  if (!numbers(a, 0, v)) return false;
  s.power->zyrCusPowerHint(v[0], v[1]);
  return true;
}

// The package and activity names are the first two words and are passed through unparsed; only PID
// and STATE are numbers, hence the parse starting at index 2.
bool appState(Session& s, const std::vector<std::string>& a) {
  int32_t v[2];
  if (!numbers(a, 2, v)) return false;
  s.power->notifyAppState(hidl_string(a[0]), hidl_string(a[1]), v[0], static_cast<ZyrActState>(v[1]));
  return true;
}

bool query(Session& s, const std::vector<std::string>& a) {
  int32_t v[2];
  if (!numbers(a, 0, v)) return false;
  // The integer querySysInfo returns is printed before the daemon's log lines for this command.
  int32_t answer = s.power->querySysInfo(static_cast<ZyrQueryCmd>(v[0]), v[1]);
  printf("  answer %d\n", answer);
  return true;
}

bool feature(Session& s, const std::vector<std::string>& a) {
  int32_t n;
  bool on;
  if (!number(a[0], &n) || !onOff(a[1], &on)) return false;
  s.power->setFeature(static_cast<Feature>(n), on);
  return true;
}

// Both statistics calls deliver their results through callbacks. The Status argument is ignored
// and whatever list arrives is printed: one line per platform state, with its voters, and one per
// subsystem state.
bool stats(Session& s, const std::vector<std::string>&) {
  s.power->getPlatformLowPowerStats(
      [](const hidl_vec<PowerStatePlatformSleepState>& states, Status) {
        for (const auto& st : states) {
          printf("  platform %-9s residency %" PRIu64 " ms, %" PRIu64 " transitions",
                 st.name.c_str(), st.residencyInMsecSinceBoot, st.totalTransitions);
          for (const auto& v : st.voters) printf(", voter %s", v.name.c_str());
          printf("\n");
        }
      });
  s.power->getSubsystemLowPowerStats([](const hidl_vec<PowerStateSubsystem>& subsystems, Status) {
    for (const auto& sub : subsystems)
      for (const auto& st : sub.states)
        printf("  %s %-7s residency %" PRIu64 " ms, %" PRIu64 " transitions\n", sub.name.c_str(),
               st.name.c_str(), st.residencyInMsecSinceBoot, st.totalTransitions);
  });
  return true;
}

bool scnReg(Session& s, const std::vector<std::string>&) {
  // The printed handle is what later scn config, enable, disable and unreg lines take as H in the
  // same run.
  int32_t handle = s.power->scnReg();
  printf("  handle %d\n", handle);
  return true;
}

bool scnConfig(Session& s, const std::vector<std::string>& a) {
  int32_t v[6];
  if (!numbers(a, 0, v)) return false;
  s.power->scnConfig(v[0], static_cast<ZyrPowerCmd>(v[1]), v[2], v[3], v[4], v[5]);
  return true;
}

bool scnUltra(Session& s, const std::vector<std::string>& a) {
  int32_t v[6];
  if (!numbers(a, 0, v)) return false;
  s.power->scnUltraCfg(v[0], v[1], v[2], v[3], v[4], v[5]);
  return true;
}

bool scnEnable(Session& s, const std::vector<std::string>& a) {
  int32_t v[2];
  if (!numbers(a, 0, v)) return false;
  s.power->scnEnable(v[0], v[1]);
  return true;
}

bool scnDisable(Session& s, const std::vector<std::string>& a) {
  int32_t h;
  if (!number(a[0], &h)) return false;
  s.power->scnDisable(h);
  return true;
}

bool scnUnreg(Session& s, const std::vector<std::string>& a) {
  int32_t h;
  if (!number(a[0], &h)) return false;
  s.power->scnUnreg(h);
  return true;
}

bool scnList(Session& s, const std::vector<std::string>&) {
  // The scenarios are read straight from the in-process daemon rather than through the service.
  std::vector<kv::outside::PowerdScenario> list = s.daemon.scenarios();
  if (list.empty()) printf("  no scenarios\n");
  for (const auto& sc : list) {
    printf("  scenario %d: pid %d uid %d, %s", sc.handle, sc.pid, sc.uid,
           sc.enabled ? "enabled" : "disabled");
    // The timeout is shown only for enabled scenarios; each config entry then prints its command
    // with its parameter list, e.g. ", cmd 5 {1 2}".
    if (sc.enabled) printf(" for %d ms", sc.timeoutMs);
    for (const auto& [cmd, params] : sc.config) {
      printf(", cmd %d {", cmd);
      for (size_t i = 0; i < params.size(); ++i) printf("%s%d", i ? " " : "", params[i]);
      printf("}");
    }
    printf("\n");
  }
  return true;
}

bool pause(Session&, const std::vector<std::string>& a) {
  int32_t ms;
  // Negative delays are refused; there is no upper bound here.
  if (!number(a[0], &ms) || ms < 0) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}

const char* typeName(int32_t type) {
  static const char* const kNames[] = {"hint",        "custom hint",  "app state",  "query",
                                       "scn reg",     "scn config",   "scn unreg",  "scn enable",
                                       "scn disable", "screen off",   "screen on",  "scn ultra"};
  // Maps a daemon request type to its label by position, from 0 hint to 11 scn ultra; types
  // outside 0..11 print as ?.
  return type >= 0 && type < 12 ? kNames[type] : "?";
}

// What the daemon received since `from`: type and payload words.
void printReceived(Session& s, size_t from) {
  // A fresh copy of the daemon's request log is taken on each call, and entries from index from
  // onward are printed, so only requests logged after run took its count appear.
  std::vector<kv::outside::PowerdRequestSeen> seen = s.daemon.requests();
  for (size_t i = from; i < seen.size(); ++i) {
    const auto& r = seen[i];
    printf("  daemon <- type %d (%s)", r.type, typeName(r.type));
    // The payload is decoded as PowerAppState only when its size matches exactly; an app-state
    // payload of any other size falls through to the word dump below.
    if (r.type == POWER_REQ_APP_STATE && r.payload.size() == sizeof(PowerAppState)) {
      PowerAppState st;
      memcpy(&st, r.payload.data(), sizeof st);
      printf(" {%s, %s, pid %d, state %d}", st.packName, st.actName, st.pid, st.state);
    } else if (!r.payload.empty()) {
      printf(" {");
      // Non-empty payloads print as int32 words, and a tail shorter than 4 bytes is dropped: a
      // 10-byte payload prints two words.
      for (size_t k = 0; k + 4 <= r.payload.size(); k += 4) {
        int32_t w;
        memcpy(&w, r.payload.data() + k, 4);
        printf(k ? ", %d" : "%d", w);
      }
      printf("}");
    }
    printf("\n");
  }
}

}  // namespace

const std::vector<Command>& commands() {
  // run tries entries in order, and the scn entries share a name and differ only by verb. The
  // synopsis and help texts are also what usage prints.
  static const std::vector<Command> kCommands = {
      {"interactive", nullptr, 1, "interactive on|off", "screen on (restore all) or off", interactive},
      {"hint", nullptr, 2, "hint NAME|N DATA", "powerHint (launch, interaction, …)", hint},
      {"hint-async", nullptr, 2, "hint-async NAME|N DATA", "powerHintAsync", hintAsync},
      {"zyr-hint", nullptr, 2, "zyr-hint N DATA", "vendor hint (14 to 31 reach the daemon)", zyrHint},
      {"cus-hint", nullptr, 2, "cus-hint N DATA", "custom hint (below 4 reach the daemon)", cusHint},
      {"app-state", nullptr, 4, "app-state PACKAGE ACTIVITY PID STATE", "notifyAppState", appState},
      {"query", nullptr, 2, "query CMD PARAM", "querySysInfo (19 1: verbose log on)", query},
      {"feature", nullptr, 2, "feature N on|off", "setFeature on the legacy module", feature},
      {"stats", nullptr, 0, "stats", "the low-power statistics", stats},
      {"scn", "reg", 0, "scn reg", "register a scenario, print its handle", scnReg},
      {"scn", "config", 6, "scn config H CMD P1 P2 P3 P4", "configure (CMD up to 100)", scnConfig},
      {"scn", "ultra", 6, "scn ultra H CMD P1 P2 P3 P4", "ultra configure (CMD from 100)", scnUltra},
      {"scn", "enable", 2, "scn enable H TIMEOUT_MS", "enable for a time", scnEnable},
      {"scn", "disable", 1, "scn disable H", "disable", scnDisable},
      {"scn", "unreg", 1, "scn unreg H", "unregister", scnUnreg},
      {"scn", "list", 0, "scn list", "the scenarios the daemon keeps", scnList},
      {"sleep", nullptr, 1, "sleep MS", "wait", pause},
  };
  return kCommands;
}

bool run(Session& session, const std::vector<std::string>& words) {
  for (const Command& c : commands()) {
    // words must be non-empty, since words[0] is read at once; runCommandLine skips empty lines
    // before calling.
    if (words[0] != c.name) continue;
    size_t skip = 1;
    if (c.verb) {
      // A name whose verb does not match falls through to the remaining entries, so scn bogus ends
      // as an unknown command.
      if (words.size() < 2 || words[1] != c.verb) continue;
      skip = 2;
    }
    // The count must match exactly: scn enable 1 has one word after the name and verb where two
    // are needed, so it is refused before any handler runs.
    if (words.size() - skip != c.args) {
      fprintf(stderr, "powerctl: %s takes %zu argument(s): %s\n", c.synopsis, c.args, c.synopsis);
      return false;
    }
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    printf("> %s\n", line.c_str());
    // The echo is flushed before the handler runs so that it precedes anything the call writes to
    // the same output.
    fflush(stdout);
    // printReceived later shows only the log entries beyond this count.
    const size_t before = session.daemon.requests().size();
    // The handler sees only the words after the name and verb, so a[0] is its first argument.
    std::vector<std::string> args(words.begin() + static_cast<long>(skip), words.end());
    if (!c.run(session, args)) {
      fprintf(stderr, "powerctl: cannot read the arguments of: %s\n", c.synopsis);
      return false;
    }
    printReceived(session, before);
    fflush(stdout);
    return true;
  }
  fprintf(stderr, "powerctl: unknown command '%s'\n", words[0].c_str());
  return false;
}

}  // namespace powerctl
