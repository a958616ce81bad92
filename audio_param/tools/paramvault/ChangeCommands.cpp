// paramvault set, setfield and watch: a change made and saved into the
// handset's custom directory (where the audio service's watcher picks it up),
// and the change callbacks of the handset's watcher printed as they come.
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include <paramvault/ParamUnit.h>

#include "Commands.h"

namespace pvtool {

namespace {

constexpr const char* kCustomDir = "/data/vendor/audiohal/audio_param/";

FILE* gWatchOut = nullptr;
std::atomic<bool> gStop{false};

void onChanged(AppHandle*, const char* audioTypeName) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  fprintf(gWatchOut, "%02d:%02d:%02d.%03ld  %s_AudioParam.xml changed: told, reloading\n", local.tm_hour,
          local.tm_min, local.tm_sec, ts.tv_nsec / 1000000, audioTypeName);
  fflush(gWatchOut);
}

void onStop(int) { gStop = true; }

// The change is saved where the audio service's watcher looks: the handset's
// custom directory. A set loaded from --dir has no handset to save into.
bool needsHandset(const Vault& vault, Output io, const char* command) {
  if (vault.ownDirs()) {
    fprintf(io.err, "paramvault: %s works on the handset's set (without --dir): it saves into %s\n", command,
            kCustomDir);
    return false;
  }
  return true;
}

int save(AudioType* type, Output io) {
  if (!audioTypeSaveAudioParamXml(type, kCustomDir, 1)) {
    fprintf(io.err, "paramvault: cannot save %s into %s (the previous file is kept)\n", type->name, kCustomDir);
    return 1;
  }
  fprintf(io.out, "saved %s%s_AudioParam.xml\n", kCustomDir, type->name);
  return 0;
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
  fprintf(io.out, "%s %s = %s for %s\n", type.c_str(), param.c_str(), value.c_str(), path.c_str());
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
  unsigned long v = strtoul(value.c_str(), &end, 0);
  if (value.empty() || *end != '\0' || v > 0xFFFFFFFFul) {
    fprintf(io.err, "paramvault: \"%s\" is not a field value\n", value.c_str());
    return 1;
  }
  if (!audioTypeSetFieldData(t, path.c_str(), f, static_cast<unsigned>(v))) {
    fprintf(io.err, "paramvault: cannot set %s.%s for \"%s\"\n", param.c_str(), field.c_str(), path.c_str());
    return 1;
  }
  fprintf(io.out, "%s %s.%s = %s for %s\n", type.c_str(), param.c_str(), field.c_str(), value.c_str(), path.c_str());
  return save(t, io);
}

int cmdWatch(const Vault& vault, int seconds, Output io) {
  if (!needsHandset(vault, io, "watch")) return 2;
  gWatchOut = io.out;
  gStop = false;
  struct sigaction stop = {};
  stop.sa_handler = onStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  appHandleRegXmlChangedCb(vault.handle(), onChanged);
  fprintf(io.out, "watching %s (%s)\n", kCustomDir,
          seconds > 0 ? (std::to_string(seconds) + " s").c_str() : "until interrupted");
  fflush(io.out);
  for (int tenths = 0; !gStop && (seconds <= 0 || tenths < seconds * 10); tenths++) usleep(100000);
  appHandleUnregXmlChangedCb(vault.handle(), onChanged);
  return 0;
}

}  // namespace pvtool
