// paramvault set, setfield and watch: a change made and saved into the
// handset's custom directory (where the audio service's watcher picks it up),
// and the change callbacks of the handset's watcher printed as they come.
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <sstream>

#include <paramvault/ParamUnit.h>

#include "Commands.h"
#include "Resolve.h"

namespace pvtool {

namespace {

// The directory that save writes into and that needsHandset and cmdWatch name in their messages.
// The trailing slash matters because save prints it directly before the file name.
constexpr const char* kCustomDir = "/data/vendor/audiohal/audio_param/";

// Where onChanged prints. cmdWatch sets it before registering the callback, because onChanged
// writes to it with no null check.
FILE* gWatchOut = nullptr;
// cmdWatch sets this before registering the callback, and onChanged compares each notified audio
// type name against it.
std::string gWatchType;  // empty: every audio type
// Set by the SIGINT/SIGTERM handler and polled by cmdWatch's loop. It is atomic so that the
// handler's store reaches the loop.
std::atomic<bool> gStop{false};

// Returns at once for other types when one is watched. Otherwise it prints local wall-clock time
// to the millisecond: tv_nsec 123456789 / 1000000 gives ".123". Each line is flushed, so a piped
// output shows it immediately.
void onChanged(AppHandle*, const char* audioTypeName) {
  if (!gWatchType.empty() && gWatchType != audioTypeName) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  fprintf(gWatchOut, "%02d:%02d:%02d.%03ld  %s_AudioParam.xml changed: told, reloading\n", local.tm_hour,
          local.tm_min, local.tm_sec, ts.tv_nsec / 1000000, audioTypeName);
  fflush(gWatchOut);
}

// Only sets the flag. cmdWatch's loop notices it within about 100 ms, then unregisters the
// callback and returns.
void onStop(int) { gStop = true; }

// The change is saved where the audio service's watcher looks: the handset's
// custom directory. A set loaded from --dir has no handset to save into.
bool needsHandset(const Vault& vault, Output io, const char* command) {
  // Callers turn false into exit status 2, which keeps this misuse apart from the status 1 of a
  // failed lookup, conversion or set.
  if (vault.ownDirs()) {
    fprintf(io.err, "paramvault: %s works on the handset's set (without --dir): it saves into %s\n", command,
            kCustomDir);
    return false;
  }
  return true;
}

int save(AudioType* type, Output io) {
  // On failure the in-memory change stays but the command exits 1. On success it prints the full
  // path, e.g. "saved " + kCustomDir + "Speech_AudioParam.xml".
  if (!audioTypeSaveAudioParamXml(type, kCustomDir, 1)) {
    fprintf(io.err, "paramvault: cannot save %s into %s (the previous file is kept)\n", type->name, kCustomDir);
    return 1;
  }
  fprintf(io.out, "saved %s%s_AudioParam.xml\n", kCustomDir, type->name);
  return 0;
}

// The comma-separated numbers of `text`; false when a piece is not a whole number.
bool numbersOf(const std::string& text, std::vector<long double>* out) {
  // Splits on commas only. strtold skips leading spaces and the loop below skips trailing ones. An
  // empty piece, as in "1,,2", leaves end == begin and fails. Empty text yields no pieces and
  // returns true.
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, ',');) {
    const char* begin = piece.c_str();
    char* end = nullptr;
    const long double v = strtold(begin, &end);
    while (end != nullptr && isspace(static_cast<unsigned char>(*end))) end++;
    // A piece with no number, with leftover characters such as "3x", or that parses to NaN makes
    // the whole text fail.
    if (end == begin || *end != '\0' || std::isnan(v)) return false;
    out->push_back(v);
  }
  return true;
}

// Whether the value stored says, number for number, what was typed.
bool storedAsTyped(const std::string& typed, const std::string& stored) {
  std::vector<long double> a, b;
  // Compares the parsed values, so "0x10" against "16" or "1.50" against "1.5" count as equal. The
  // counts must match too: "1,2" differs from "1,2,0".
  return numbersOf(typed, &a) && numbersOf(stored, &b) && a == b;
}

// " (typed "X": stored as converted)" when the conversion changed it, else "".
std::string conversionNote(const std::string& typed, const std::string& stored) {
  // If either side fails to parse, the note appears. In cmdSetField a stored "?" therefore always
  // gets the note.
  return storedAsTyped(typed, stored) ? "" : " (typed \"" + typed + "\": stored as converted)";
}

// The text of the parameter now in force for `path`, read back as stored;
// false when the path's unit holds no such parameter.
bool storedParam(AudioType* t, const std::string& path, const std::string& param, std::string* out) {
  // The read lock covers the unit lookup and the formatting, and is released when lock leaves
  // scope, after the text was copied into out.
  ReadLock lock(t);
  ParamUnit* unit = audioTypeGetParamUnit(t, path.c_str());
  Param* p = unit ? paramUnitGetParamByName(unit, param.c_str()) : nullptr;
  // paramNewDataStr's result is freed below. After the free, text is only compared with null as a
  // success flag.
  char* text = p ? paramNewDataStr(p) : nullptr;
  if (text != nullptr) *out = text;
  free(text);
  return text != nullptr;
}

std::string storedField(AudioType* t, const std::string& path, const std::string& param, const std::string& field) {
  ReadLock lock(t);
  ParamUnit* unit = audioTypeGetParamUnit(t, path.c_str());
  unsigned value = 0;
  // Returns "?" when the unit or the field value cannot be read.
  return unit && paramUnitGetFieldVal(unit, param.c_str(), field.c_str(), &value) ? std::to_string(value) : "?";
}

// Empty text is false, so cmdWatch rejects an empty seconds argument. Signs are rejected too, so a
// lone "-5" is taken as a type name.
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

int cmdSet(const Vault& vault, const std::string& type, const std::string& path, const std::string& param,
           const std::string& value, Output io) {
  if (!needsHandset(vault, io, "set")) return 2;
  AudioType* t = vault.audioType(type, io.err);
  if (t == nullptr) return 1;
  ParamInfo* info = audioTypeGetParamInfoByName(t, param.c_str());
  if (info == nullptr) {
    fprintf(io.err, "paramvault: %s has no parameter \"%s\"\n", type.c_str(), param.c_str());
    return 1;
  }
  void* data = nullptr;
  size_t arraySize = 0;
  // data is freed on the failure path as well, since the conversion may have allocated it before
  // failing.
  if (!utilConvDataStringToNative(info->dataType, value.c_str(), &data, &arraySize)) {
    free(data);
    fprintf(io.err, "paramvault: \"%s\" is not a %s value\n", value.c_str(), paramDataTypeToStr(info->dataType));
    return 1;
  }
  const int ok = audioTypeSetParamData(t, path.c_str(), info, data, arraySize);
  free(data);
  if (!ok) {
    fprintf(io.err, "paramvault: cannot set %s for \"%s\" (see paramvault explain)\n", param.c_str(), path.c_str());
    return 1;
  }
  std::string stored;
  // The read-back both checks that the path's unit holds the parameter and gives the value as
  // stored. An early return here leaves the set in memory but writes no file.
  if (!storedParam(t, path, param, &stored)) {
    fprintf(io.err, "paramvault: the unit of \"%s\" holds no %s (its data file leaves it out): nothing stored\n",
            path.c_str(), param.c_str());
    return 1;
  }
  fprintf(io.out, "%s %s = %s for %s%s\n", type.c_str(), param.c_str(), stored.c_str(), path.c_str(),
          conversionNote(value, stored).c_str());
  // The exit status is save's, so a change that was set but not saved still exits 1.
  return save(t, io);
}

int cmdSetField(const Vault& vault, const std::string& type, const std::string& path, const std::string& param,
                const std::string& field, const std::string& value, Output io) {
  if (!needsHandset(vault, io, "setfield")) return 2;
  AudioType* t = vault.audioType(type, io.err);
  if (t == nullptr) return 1;
  ParamInfo* info = audioTypeGetParamInfoByName(t, param.c_str());
  FieldInfo* f = info ? paramInfoGetFieldInfoByName(info, field.c_str()) : nullptr;
  if (f == nullptr) {
    fprintf(io.err, "paramvault: %s has no field \"%s\" of \"%s\"\n", type.c_str(), field.c_str(), param.c_str());
    return 1;
  }
  char* end = nullptr;
  // Base 0 accepts "31", "0x1F" and octal "037" alike. The bound keeps the value within 32 bits
  // before the cast to unsigned.
  unsigned long v = strtoul(value.c_str(), &end, 0);
  // value.empty() is needed because strtoul("") leaves end on the terminating '\0', which would
  // pass as 0.
  if (value.empty() || *end != '\0' || v > 0xFFFFFFFFul) {
    fprintf(io.err, "paramvault: \"%s\" is not a field value\n", value.c_str());
    return 1;
  }
  if (!audioTypeSetFieldData(t, path.c_str(), f, static_cast<unsigned>(v))) {
    fprintf(io.err, "paramvault: cannot set %s.%s for \"%s\"\n", param.c_str(), field.c_str(), path.c_str());
    return 1;
  }
  const std::string stored = storedField(t, path, param, field);
  fprintf(io.out, "%s %s.%s = %s for %s%s\n", type.c_str(), param.c_str(), field.c_str(), stored.c_str(),
          path.c_str(), conversionNote(value, stored).c_str());
  return save(t, io);
}

int cmdWatch(const Vault& vault, const std::vector<std::string>& args, Output io) {
  if (!needsHandset(vault, io, "watch")) return 2;
  // [TYPE] [SECONDS]: a lone number is the seconds.
  const bool typeGiven = args.size() == 2 || (args.size() == 1 && !allDigits(args[0]));
  const std::string type = typeGiven ? args[0] : "";
  const std::string secondsText = args.size() == 2 ? args[1] : (args.size() == 1 && !typeGiven ? args[0] : "0");
  // A type that is not loaded is reported by vault.audioType and exits 1 before any handler or
  // callback is installed.
  if (typeGiven && vault.audioType(type, io.err) == nullptr) return 1;
  if (!allDigits(secondsText)) {
    fprintf(io.err, "paramvault: \"%s\" is not a number of seconds\n", secondsText.c_str());
    return 2;
  }
  const int seconds = atoi(secondsText.c_str());
  gWatchType = type;
  gWatchOut = io.out;
  gStop = false;
  // Ctrl-C or SIGTERM then only sets gStop, so the loop ends and the callback is unregistered. The
  // handlers are not restored afterwards.
  struct sigaction stop = {};
  stop.sa_handler = onStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  // Registered only after gWatchType, gWatchOut and gStop are set, since the callback reads them.
  appHandleRegXmlChangedCb(vault.handle(), onChanged);
  fprintf(io.out, "watching %s in %s (%s)\n", type.empty() ? "every audio type" : type.c_str(), kCustomDir,
          seconds > 0 ? (std::to_string(seconds) + " s").c_str() : "until interrupted");
  fflush(io.out);
  // Polls in 100 ms steps: seconds 5 gives 50 iterations. With seconds <= 0 only gStop ends the
  // loop.
  for (int tenths = 0; !gStop && (seconds <= 0 || tenths < seconds * 10); tenths++) usleep(100000);
  appHandleUnregXmlChangedCb(vault.handle(), onChanged);
  return 0;
}

}  // namespace pvtool
