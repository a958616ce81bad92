// The command language of IBase::debug: engineers switch debug modes and set
// coefficients, gamma, blue light, transition, tuning fields and properties
// by hand from a shell. Each command formats its message into one buffer,
// which ends in the reply; bad input (a missing, extra, non-numeric or
// out-of-range argument, an unknown option) is reported in the reply and
// changes nothing. The whole line is checked before any command runs: a
// first pass parses every command's arguments without acting, and only a
// line without bad input is run.
#define LOG_TAG "PQ"
#include "DebugCommands.h"

#include <cutils/properties.h>
#include <errno.h>
#include <log/log.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

constexpr size_t kMessageSize = 4096;
// Up to four trylock attempts, 0.5 s apart, so at most 1.5 s of waiting before giving up.
constexpr int kLockAttempts = 4;
constexpr useconds_t kLockRetryUs = 500000;
// Numbers may fill a 32-bit word either as signed or as unsigned: INT32_MIN..UINT32_MAX.
constexpr int64_t kWordMin = INT32_MIN;
constexpr int64_t kWordMax = UINT32_MAX;

}  // namespace

// One call of debug: the options, the message buffer and the reply.
class DebugSession {
 public:
  // Only references are kept; the service and the options must outlive the session.
  DebugSession(PictureQuality& pq, const std::vector<std::string>& options) : pq_(pq), options_(options) {}

  std::string run();

 private:
  // One pass over the options: in the checking pass the commands parse their
  // arguments and stop before acting. False: the line has bad input.
  bool pass(bool checking);
  // Whether a command must stop after parsing its arguments.
  bool checking() const { return checking_; }

  struct Command {
    const char* name;
    void (*run)(DebugSession& s);
  };
  static const Command kCommands[];

  const Command* find(const std::string& option) const;
  // The next option when it is an argument (not a command): taken.
  bool takeArgument(std::string* out);
  // A numeric argument in [min, max]. On a missing one `missing` (when given)
  // becomes the message; on a bad one the reply says why. False: no value.
  bool takeNumber(int64_t* out, int64_t min, int64_t max, const char* missing = nullptr);
  // An on/off word (prefixes of "on" or "1", "off" or "0").
  bool takeSwitch(bool* on, const char* missing);
  // Drops up to `count` more arguments of a command that failed.
  void skipArguments(size_t count);

  void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // message() overwrites the buffer. Commands that report more than one line move the current text
  // into the reply first.
  void appendMessage() { reply_ += message_; message_[0] = '\0'; }
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

  static void ccorrDebug(DebugSession& s);
  static void ccorrNormal(DebugSession& s);
  static void ccorrCoef(DebugSession& s);
  static void gammaIndex(DebugSession& s);
  static void overDrive(DebugSession& s);
  static void debugLevel(DebugSession& s);
  static void nvGamma(DebugSession& s);
  static void custGamma(DebugSession& s);
  static void blueLight(DebugSession& s);
  static void blueLightDebug(DebugSession& s);
  static void pqparamDebugShp(DebugSession& s);
  static void pqparamDebugOn(DebugSession& s);
  static void pqparamDebugOff(DebugSession& s);
  static void hwWrite(DebugSession& s);
  static void hwRead(DebugSession& s);
  static void displayColor(DebugSession& s);
  static void queryUltraResolution(DebugSession& s);
  static void pqparamDebugProperty(DebugSession& s);
  static void chameleon(DebugSession& s);
  static void transition(DebugSession& s);
  static void writeAmbientLight(DebugSession& s);
  static void setTuning(DebugSession& s);
  static void getTuning(DebugSession& s);
  static void setExternalPanelNits(DebugSession& s);
  static void getExternalPanelNits(DebugSession& s);

  PictureQuality& pq_;
  const std::vector<std::string>& options_;
  // Cursor into options_; commands consume their arguments by advancing it.
  size_t next_ = 0;
  bool checking_ = false;
  bool bad_ = false;  // bad input met in this pass
  // The matched command name, used in the error texts.
  const char* command_ = "";
  // Only the last message written in a pass reaches the reply, unless it was appended first.
  char message_[kMessageSize] = {};
  std::string reply_;
};

// In matching order: an option selects the first command its text begins.
const DebugSession::Command DebugSession::kCommands[] = {
    {"--ccorrdebug", ccorrDebug},
    {"--ccorrnormal", ccorrNormal},
    {"--ccorrcoef", ccorrCoef},
    {"--gammaidx", gammaIndex},
    {"--od", overDrive},
    {"--debug_level", debugLevel},
    {"--nvgamma", nvGamma},
    {"--custgamma", custGamma},
    {"--bl", blueLight},
    {"--bl_debug", blueLightDebug},
    {"--pqparam_debug_shp", pqparamDebugShp},
    {"--pqparam_debug_on", pqparamDebugOn},
    {"--pqparam_debug_off", pqparamDebugOff},
    {"--Write", hwWrite},
    {"--Read", hwRead},
    {"--disp_color", displayColor},
    {"--query_ur", queryUltraResolution},
    {"--pqparam_debug_property", pqparamDebugProperty},
    {"--chameleon", chameleon},
    {"--transition", transition},
    {"--wALI", writeAmbientLight},
    {"--wAmbientLightCT", chameleon},
    {"--setTuning", setTuning},
    {"--getTuning", getTuning},
    {"--setExternalPanelNits", setExternalPanelNits},
    {"--getExternalPanelNits", getExternalPanelNits},
};

// Accepts an optional sign, an optional 0x or 0X, then decimal or hex digits; a leading 0 does not
// mean octal. "0x1F" gives 31, "-12" gives -12, and "0x" or "12a" fails. The per-digit bound keeps
// the 64-bit value from overflowing: at most 2^32 * 16 + 15 before the check.
bool parseDebugNumber(const std::string& text, int64_t* out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); i++) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    if (digit >= base) return false;
    value = value * base + digit;
    if (value > kWordMax + 1) return false;  // beyond any 32-bit word
  }
  *out = negative ? -value : value;
  return true;
}

// The text must be a prefix of a word, and "on" is tried before "off". "o" means on, "of" means
// off, and "onn" or "" fail.
bool parseDebugSwitch(const std::string& text, bool* on) {
  if (text.empty()) return false;
  auto prefixOf = [&text](const char* word) {
    return text.size() <= strlen(word) && strncmp(word, text.c_str(), text.size()) == 0;
  };
  if (prefixOf("on") || prefixOf("1")) {
    *on = true;
    return true;
  }
  if (prefixOf("off") || prefixOf("0")) {
    *on = false;
    return true;
  }
  return false;
}

const DebugSession::Command* DebugSession::find(const std::string& option) const {
  // "--" alone (or less) would select every command.
  if (option.size() <= 2 || option.compare(0, 2, "--") != 0) return nullptr;
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [&option](const Command& c) {
    return strncmp(c.name, option.c_str(), option.size()) == 0;
  });
  return it == std::end(kCommands) ? nullptr : &*it;
}

bool DebugSession::takeArgument(std::string* out) {
  // Words beginning "--" are never arguments, so "-5" can be a value but "--5" ends the command's
  // arguments.
  if (next_ >= options_.size() || options_[next_].compare(0, 2, "--") == 0) return false;
  *out = options_[next_++];
  return true;
}

// Stops early at the next command or the end of the options.
void DebugSession::skipArguments(size_t count) {
  std::string ignored;
  while (count-- > 0 && takeArgument(&ignored)) {
  }
}

bool DebugSession::takeNumber(int64_t* out, int64_t min, int64_t max, const char* missing) {
  std::string text;
  // A missing argument with a `missing` text only sets the message and does not mark bad input. A
  // line of "--gammaidx" alone still runs, and it replies "format wrong".
  if (!takeArgument(&text)) {
    if (missing) {
      message("%s", missing);
    } else {
      error("%s: argument missing\n", command_);
    }
    return false;
  }
  int64_t value;
  if (!parseDebugNumber(text, &value)) {
    error("%s: '%s' is not a number\n", command_, text.c_str());
    return false;
  }
  if (value < min || value > max) {
    error("%s: %s is out of range (%lld..%lld)\n", command_, text.c_str(), static_cast<long long>(min),
          static_cast<long long>(max));
    return false;
  }
  *out = value;
  return true;
}

bool DebugSession::takeSwitch(bool* on, const char* missing) {
  std::string text;
  if (!takeArgument(&text)) {
    message("%s", missing);
    return false;
  }
  if (!parseDebugSwitch(text, on)) {
    error("%s: '%s' is neither on nor off\n", command_, text.c_str());
    return false;
  }
  return true;
}

void DebugSession::message(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(message_, sizeof message_, format, ap);
  va_end(ap);
}

// Errors go into the reply at once, capped at 512 bytes each, and mark the pass as bad.
void DebugSession::error(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  reply_ += text;
  bad_ = true;
}

std::string DebugSession::run() {
  bool locked = false;
  for (int attempt = 0; attempt < kLockAttempts && !locked; attempt++) {
    if (attempt > 0) usleep(kLockRetryUs);
    locked = pthread_mutex_trylock(&pq_.m_lock) == 0;
  }
  // If the lock stays busy, no command runs, not even the checking pass.
  if (!locked) return "PQService appears to be unresponsive, dumping anyways (no locks held)\n";
  // The checking pass only parses. Only a clean line gets the acting pass, which rebuilds the
  // reply and message from scratch, and its final message is appended. A bad line returns only the
  // errors of the checking pass.
  if (pass(true)) {
    pass(false);
    reply_ += message_;
  }
  pthread_mutex_unlock(&pq_.m_lock);
  return reply_;
}

// All per-pass state is reset so both passes see the same line the same way.
bool DebugSession::pass(bool checking) {
  checking_ = checking;
  next_ = 0;
  reply_.clear();
  message_[0] = '\0';
  bad_ = false;
  while (next_ < options_.size()) {
    const std::string& option = options_[next_++];
    const Command* command = find(option);
    // A leftover argument word is looked up here as an option and reported unknown. That is why
    // failing commands skip their remaining arguments.
    if (command == nullptr) {
      error("unknown option '%s'\n", option.c_str());
      continue;
    }
    command_ = command->name;
    command->run(*this);
  }
  return !bad_;
}

void DebugSession::ccorrDebug(DebugSession& s) {
  if (s.checking()) return;
  s.pq_.m_ccorrDebug = true;
  s.message("CCORR Debug On");
}

void DebugSession::ccorrNormal(DebugSession& s) {
  if (s.checking()) return;
  s.pq_.m_ccorrDebug = false;
  s.message("CCORR Debug Off");
}

// Stops at the next command or the end. A bad value skips the rest of the up-to-nine words so they
// are not reported as unknown options. "1024 0 0 0 1024" fills row 0 with 1024 0 0 and row 1 with
// 0 1024 0, and leaves row 2 zero. The words go straight to the driver, without composeCCorrCoef.
void DebugSession::ccorrCoef(DebugSession& s) {
  // Up to nine 12-bit register words, row-major; missing ones are 0.
  uint32_t coef[3][3] = {};
  for (size_t i = 0; i < 9; i++) {
    if (s.next_ >= s.options_.size() || s.options_[s.next_].compare(0, 2, "--") == 0) break;
    int64_t v;
    if (!s.takeNumber(&v, 0, 4095)) {
      s.skipArguments(8 - i);
      return;
    }
    coef[i / 3][i % 3] = static_cast<uint32_t>(v);
  }
  if (s.checking()) return;
  s.pq_.configCCorrCoef(s.pq_.m_drvFd, coef);
  s.message("%5d %5d %5d\n%5d %5d %5d\n%5d %5d %5d\n", coef[0][0], coef[0][1], coef[0][2], coef[1][0], coef[1][1],
            coef[1][2], coef[2][0], coef[2][1], coef[2][2]);
}

void DebugSession::gammaIndex(DebugSession& s) {
  int64_t index;
  if (!s.takeNumber(&index, kWordMin, INT32_MAX, "format wrong") || s.checking()) return;
  // An index outside 0..14 programs the default table 7.
  s.pq_._setGammaIndex(static_cast<int>(index));
  s.message("set gamma index(%2d)", static_cast<int>(index));
}

void DebugSession::overDrive(DebugSession& s) {
  int64_t value;
  if (!s.takeNumber(&value, 0, kWordMax) || s.checking()) return;
  s.pq_.enableDisplayOverDrive(static_cast<unsigned>(value));
  s.message("OD enabled = %d\n", static_cast<int>(value));
}

void DebugSession::debugLevel(DebugSession& s) {
  int64_t mask;
  if (!s.takeNumber(&mask, 0, kWordMax) || s.checking()) return;
  s.pq_.m_debugLevel = static_cast<uint32_t>(mask);
  s.message("Debug level = 0x%x\n", s.pq_.m_debugLevel.load());
}

// Commands that only report also write during the checking pass; the acting pass clears the buffer
// again before use.
void DebugSession::nvGamma(DebugSession& s) { s.message("Factory Gamma is not supported\n"); }

void DebugSession::custGamma(DebugSession& s) {
  if (s.checking()) return;
  ALOGD("Gamma index: %d/%d", GAMMA_INDEX_DEFAULT, GAMMA_INDEX_MAX);
  s.pq_.configDriverGamma(s.pq_.m_gammaTable[0][GAMMA_INDEX_DEFAULT]);
  s.message("Cust Gamma");
}

// Sets the flag directly and raises a PQ event instead of refresh; nothing is persisted. The
// previous command's message is flushed, the on/off line is added, and the strength becomes the
// pending message.
void DebugSession::blueLight(DebugSession& s) {
  bool on;
  if (!s.takeSwitch(&on, "on/off?\n") || s.checking()) return;
  s.pq_.m_BluLightDefender->enabled = on;
  s.pq_.enablePQEvent(true);
  s.appendMessage();
  s.reply_ += on ? "Blue light: on\n" : "Blue light: off\n";
  s.message("Strength: %d\n", s.pq_.m_BluLightDefender->strength);
}

void DebugSession::blueLightDebug(DebugSession& s) {
  int64_t level;
  if (!s.takeNumber(&level, kWordMin, INT32_MAX) || s.checking()) return;
  // A negative level wraps into an unsigned mask, and both debug levels take it.
  s.pq_.m_blDebugLevel = static_cast<uint32_t>(level);
  s.pq_.m_BluLightDefender->debugLevel = static_cast<int>(level);
  s.message("Debug level = 0x%x\n", static_cast<unsigned>(level));
}

void DebugSession::pqparamDebugShp(DebugSession& s) {
  int64_t mode, scenario, level;
  // Each failure skips the arguments still expected, so they are not read as options.
  if (!s.takeNumber(&mode, 0, INT32_MAX)) return s.skipArguments(2);
  if (!s.takeNumber(&scenario, 0, INT32_MAX)) return s.skipArguments(1);
  if (!s.takeNumber(&level, 0, INT32_MAX) || s.checking()) return;
  s.pq_.setDebuggingPqparam(PQ_DEBUG_SHP_LEVEL, static_cast<unsigned>(mode), static_cast<unsigned>(scenario),
                            static_cast<unsigned>(level));
  s.message("set mode: %d, scenario: %d, shp level = %d\n", static_cast<int>(mode), static_cast<int>(scenario),
            static_cast<int>(level));
}

void DebugSession::pqparamDebugOn(DebugSession& s) {
  if (s.checking()) return;
  s.pq_.setDebuggingPqparam(PQ_DEBUG_SHP_TEST, 0, 0, 0);
  s.message("pqparam_debug On\n");
}

void DebugSession::pqparamDebugOff(DebugSession& s) {
  if (s.checking()) return;
  s.pq_.loadPqparamTable();
  s.message("pqparam_debug Off\n");
}

void DebugSession::hwWrite(DebugSession& s) { s.message("HW Write cmd not supported in user load"); }

void DebugSession::hwRead(DebugSession& s) { s.message("HW Read cmd not supported in user load"); }

void DebugSession::displayColor(DebugSession& s) {
  bool on;
  if (!s.takeSwitch(&on, "on/off?\n") || s.checking()) return;
  s.pq_.enableDisplayColor(on ? 1 : 0);
  s.message("DISP_COLOR: %s\n", on ? "on" : "bypass");
}

void DebugSession::queryUltraResolution(DebugSession& s) { s.message("UR is supported: no\n"); }

void DebugSession::pqparamDebugProperty(DebugSession& s) {
  std::string name;
  // With no name, each mapped property is listed. Every entry appends the previous line before
  // formatting its own, and run() appends the last.
  if (!s.takeArgument(&name)) {
    if (s.checking()) return;
    for (const auto& [key, field] : s.pq_.m_propertyMap) {
      s.appendMessage();
      int value = 0;
      s.pq_.m_AshmemProxy->getTuningField(field, &value);
      s.message("Property name = %s, value = %d\n", key.c_str(), value);
    }
    return;
  }
  auto entry = s.pq_.m_propertyMap.find(name);
  // An unknown name is not bad input, but a value after it is then read as an unknown option, so
  // such a line fails the check.
  if (entry == s.pq_.m_propertyMap.end()) {
    if (s.checking()) return;
    s.message("Property name = %s, ", name.c_str());
    s.appendMessage();
    s.message("Set pqparam_debug_property failed\n");
    return;
  }
  int64_t value;
  if (!s.takeNumber(&value, kWordMin, INT32_MAX) || s.checking()) return;
  s.pq_.m_AshmemProxy->setTuningField(entry->second, static_cast<int>(value));
  // Stored in decimal, as the start reads it back (atoi): "0x10" persists as 16.
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(value));
  // A refused property_set is recorded as an error, but the tuning field has already been set.
  if (property_set(name.c_str(), text) != 0) {
    s.error("--pqparam_debug_property: %s = %s refused by the property store\n", name.c_str(), text);
  }
  s.message("Property name = %s, ", name.c_str());
  s.appendMessage();
  s.message("value =  %d\n", static_cast<int>(value));
}

void DebugSession::chameleon(DebugSession& s) { s.message("Chameleon is not supported\n"); }

void DebugSession::transition(DebugSession& s) {
  bool on;
  if (!s.takeSwitch(&on, "on/off?\n") || s.checking()) return;
  s.pq_.m_TransitionProcess->setEnabled(on);
  s.pq_.enablePQEvent(true);
  s.message("Transition: %s\n", on ? "on" : "off");
}

// The four values are only echoed in the reply. A bad one skips the remaining ones.
void DebugSession::writeAmbientLight(DebugSession& s) {
  int64_t v[4];
  for (size_t i = 0; i < 4; i++) {
    if (!s.takeNumber(&v[i], kWordMin, INT32_MAX, "R G B W?\n")) return s.skipArguments(3 - i);
  }
  s.message("Overwrite ALI(ret=%d) R=%4d G=%4d B=%4d W=%4d\n", 0, static_cast<int>(v[0]), static_cast<int>(v[1]),
            static_cast<int>(v[2]), static_cast<int>(v[3]));
}

void DebugSession::setTuning(DebugSession& s) {
  int64_t module, field, value;
  if (!s.takeNumber(&module, kWordMin, kWordMax)) return s.skipArguments(2);
  if (!s.takeNumber(&field, kWordMin, kWordMax)) return s.skipArguments(1);
  if (!s.takeNumber(&value, kWordMin, kWordMax) || s.checking()) return;
  // The dispatch takes m_lock itself where it needs it.
  pthread_mutex_unlock(&s.pq_.m_lock);
  Result result = s.pq_.setTuningField(static_cast<int32_t>(module), static_cast<int32_t>(field),
                                       static_cast<int32_t>(value));
  pthread_mutex_lock(&s.pq_.m_lock);
  s.message("setTuning %8x %8x %8x\n", static_cast<unsigned>(module), static_cast<unsigned>(field),
            static_cast<unsigned>(value));
  if (result != Result::OK) s.error("--setTuning: module 0x%x field 0x%x refused\n", static_cast<unsigned>(module),
                                    static_cast<unsigned>(field));
}

// Same unlock and relock pattern as setTuning. A nonzero return is reported as refused, and the
// printed value is then whatever the call left in `value`, starting from 0.
void DebugSession::getTuning(DebugSession& s) {
  int64_t module, field;
  if (!s.takeNumber(&module, kWordMin, kWordMax)) return s.skipArguments(1);
  if (!s.takeNumber(&field, kWordMin, kWordMax) || s.checking()) return;
  int value = 0;
  pthread_mutex_unlock(&s.pq_.m_lock);
  int ret = s.pq_.getTuningField_impl(static_cast<int>(module), static_cast<int>(field), &value);
  pthread_mutex_lock(&s.pq_.m_lock);
  s.message("getTuning %8x %8x %8x\n", static_cast<unsigned>(module), static_cast<unsigned>(field),
            static_cast<unsigned>(value));
  if (ret != 0) s.error("--getTuning: module 0x%x field 0x%x refused\n", static_cast<unsigned>(module),
                        static_cast<unsigned>(field));
}

void DebugSession::setExternalPanelNits(DebugSession& s) {
  int64_t nits;
  if (!s.takeNumber(&nits, 0, INT32_MAX) || s.checking()) return;
  // Writes the shared tuning field directly, with no refresh.
  s.pq_.m_AshmemProxy->setTuningField(EXTERNAL_PANEL_NITS, static_cast<int>(nits));
  s.message("setExternalPanelNits[%d]", static_cast<int>(nits));
}

// Also reads during the checking pass, but that message is cleared before the acting pass.
void DebugSession::getExternalPanelNits(DebugSession& s) {
  int nits = 0;
  s.pq_.m_AshmemProxy->getTuningField(EXTERNAL_PANEL_NITS, &nits);
  s.message("getExternalPanelNits[%d]", nits);
}

// A fresh session per call, so no parsing state carries over between debug calls.
std::string runDebugCommands(PictureQuality& pq, const std::vector<std::string>& options) {
  return DebugSession(pq, options).run();
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
