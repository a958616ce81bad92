// Cost of changing data in libparamvault-vnd on a synthetic set: one set of a
// parameter for a path (copy on write), one save of the audio type's data
// file, and the latency from a data file landing in the custom directory (a
// save through the text interface of another handle's process stands for a
// tuning tool) to the change callback and to the reloaded value being seen.
//
//   paramvault_change_bench SETDIR [ROUNDS] [AUDIOTYPE]
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include <paramvault/Category.h>
#include <paramvault/ParamUnit.h>

#include "paramvault_bench_common.h"

namespace {

constexpr const char* kCustomDir = "/data/vendor/audiohal/audio_param/";

std::atomic<long long> gToldAtNs{0};
void told(AppHandle*, const char*) {
  gToldAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
}

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The first int parameter of the type's default unit, and its value there.
ParamInfo* firstIntParam(AudioType* t) {
  for (size_t i = 0; i < audioTypeGetNumOfParamInfo(t); i++) {
    ParamInfo* info = audioTypeGetParamInfoByIndex(t, i);
    if (info->dataType == TYPE_INT) return info;
  }
  return nullptr;
}

int valueAt(AudioType* t, ParamInfo* info, const char* path) {
  audioTypeReadLock(t, "bench");
  ParamUnit* u = audioTypeGetParamUnit(t, path);
  Param* p = u ? paramUnitGetParamByName(u, info->name) : nullptr;
  int v = p ? *static_cast<const int*>(p->data) : INT32_MIN;
  audioTypeUnlock(t);
  return v;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s SETDIR [ROUNDS] [AUDIOTYPE]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? atoi(argv[2]) : 20;
  const char* typeName = argc > 3 ? argv[3] : "Speech";
  std::string real;
  auto handset = pvbench::mountSet(argv[1], &real);
  if (!handset) return 1;

  // The reader: a handle with its watcher on the custom directory.
  AppHandle reader;
  pvbench::loadHandle(&reader, kCustomDir);
  AudioType* readerType = appHandleGetAudioTypeByName(&reader, typeName);
  // The writer: a second handle without a watcher, as a tuning tool.
  AppHandle writer;
  pvbench::loadHandle(&writer);
  AudioType* writerType = appHandleGetAudioTypeByName(&writer, typeName);
  ParamInfo* info = writerType ? firstIntParam(writerType) : nullptr;
  if (readerType == nullptr || info == nullptr) {
    fprintf(stderr, "no %s audio type with an int parameter in %s\n", typeName, real.c_str());
    return 1;
  }
  ParamInfo* readerInfo = audioTypeGetParamInfoByName(readerType, info->name);
  // A path of the first category of every category type.
  std::string path;
  for (size_t i = 0; i < audioTypeGetNumOfCategoryType(writerType); i++) {
    CategoryType* ct = audioTypeGetCategoryTypeByIndex(writerType, i);
    Category* c = categoryTypeGetAllCategoryByIndex(ct, 0);
    if (c == nullptr) continue;
    path += std::string(path.empty() ? "" : ",") + ct->name + "," + c->name;
  }
  while (!__atomic_load_n(&reader.xmlCusDirReady, __ATOMIC_ACQUIRE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  appHandleRegXmlChangedCb(&reader, told);

  size_t units = 0;
  for (ParamUnit* u = writerType->paramUnitHash; u; u = static_cast<ParamUnit*>(u->hh.next)) units++;
  std::vector<double> setUs, saveUs, toldMs, seenMs;
  for (int i = 0; i < rounds; i++) {
    int value = 1000 + i;
    auto t0 = std::chrono::steady_clock::now();
    if (!audioTypeSetParamData(writerType, path.c_str(), info, &value, 0)) {
      fprintf(stderr, "cannot set %s for '%s'\n", info->name, path.c_str());
      return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    gToldAtNs = 0;
    const long long savedAt = nowNs();
    audioTypeSaveAudioParamXml(writerType, kCustomDir, 1);
    auto t2 = std::chrono::steady_clock::now();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (valueAt(readerType, readerInfo, path.c_str()) != value) {
      if (std::chrono::steady_clock::now() > limit) {
        fprintf(stderr, "the reader never saw %d for '%s'\n", value, path.c_str());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const long long seenAt = nowNs();
    setUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    saveUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    toldMs.push_back(gToldAtNs ? (gToldAtNs - savedAt) / 1e6 : -1);
    seenMs.push_back((seenAt - savedAt) / 1e6);
  }
  printf("%s: %zu units, %zu parameters declared; %d rounds\n", typeName, units, audioTypeGetNumOfParamInfo(writerType),
         rounds);
  printf("one set (path '%s'):  median %8.1f us\n", path.c_str(), median(setUs));
  printf("one save of the data file:                   median %8.1f us\n", median(saveUs));
  printf("save start to the change callback:           median %8.2f ms\n", median(toldMs));
  printf("save start to the reloaded value being seen: median %8.2f ms\n", median(seenMs));
  appHandleUnregXmlChangedCb(&reader, told);
  appHandleUninit(&writer);
  appHandleUninit(&reader);
  return 0;
}
