// Reloading an audio type's data file, and applying every data file of the
// custom directory. A reload builds the new units and tree beside the ones in
// force and swaps them in only when the whole file loaded and answers every
// path the data in force answered: a bad file never costs the running service
// its parameters.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <libxml/parser.h>
#include <paramvault/ParamUnit.h>

#include <string>

#include "AnswerCheck.h"
#include "Log.h"
#include "SavedFiles.h"
#include "Watcher.h"
#include "kv/path.h"

namespace {

constexpr size_t kMaxTypeNameLength = 50;

void releaseUnitsAndTree(ParamUnit* units, ParamTree* tree) {
  ParamTree *entry, *nextEntry;
  HASH_ITER(hh, tree, entry, nextEntry) {
    HASH_DEL(tree, entry);
    paramTreeRelease(entry);
  }
  ParamUnit *unit, *nextUnit;
  HASH_ITER(hh, units, unit, nextUnit) {
    HASH_DEL(units, unit);
    paramUnitRelease(unit);
  }
}

}  // namespace

// The characters before the first "_", at most 50.
std::string pvAudioTypeOfFileName(const char* fileName) {
  const char* underscore = strchr(fileName, '_');
  size_t length = underscore ? static_cast<size_t>(underscore - fileName) : strlen(fileName);
  return std::string(fileName, length < kMaxTypeNameLength ? length : kMaxTypeNameLength);
}

extern "C" {

int appHandleReloadAudioType(AppHandle* appHandle, const char* audioTypeName) {
  INFO_LOG("%s(), appHandle = 0x%p, audioTypeName = %s\n", __FUNCTION__, (void*)appHandle,
           audioTypeName ? audioTypeName : "NULL");
  AudioType* type = appHandleGetAudioTypeByName(appHandle, audioTypeName);
  if (type == nullptr) {
    ERR_LOG("%s(), Invalid AudioType name = %s\n", __FUNCTION__, audioTypeName ? audioTypeName : "NULL");
    return 0;
  }
  audioTypeWriteLock(type, __FUNCTION__);
  if (!__atomic_load_n(&type->allowReload, __ATOMIC_ACQUIRE)) {
    INFO_LOG("%s(), AudioType is already reloaded!\n", __FUNCTION__);
    audioTypeUnlock(type);
    return 1;
  }
  if (type->audioParamDoc != nullptr) {
    xmlFreeDoc(type->audioParamDoc);
    type->audioParamDoc = nullptr;
  }
  char* path = appHandleGetAudioTypeFilePath(appHandle, audioTypeName, AUDIO_PARAM_XML_POSFIX);
  if (path == nullptr) {
    WARN_LOG("%s(), The AudioTypeFile(%s%s) doesn't exist.\n", __FUNCTION__, audioTypeName, AUDIO_PARAM_XML_POSFIX);
    audioTypeUnlock(type);
    return 0;
  }
  std::string handsetPath = path;
  free(path);
  if (pvIsSavedFile(type, handsetPath.c_str())) {
    // This handle's own save: the data in force is what the file holds, and
    // a change made since must not be undone by reading the file back.
    INFO_LOG("%s(), %s is the file this handle saved; the data in force is kept\n", __FUNCTION__,
             handsetPath.c_str());
    __atomic_store_n(&type->allowReload, 0, __ATOMIC_RELEASE);
    audioTypeUnlock(type);
    return 1;
  }
  char hostPath[4096];
  if (kv_resolve_path(handsetPath.c_str(), hostPath, sizeof hostPath) == nullptr ||
      (type->audioParamDoc = xmlReadFile(hostPath, nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) == nullptr) {
    ERR_LOG("%s(), Failed to parse %s\n", __FUNCTION__, handsetPath.c_str());
    audioTypeUnlock(type);
    return 0;
  }
  INFO_LOG("%s(), Load xml file successfully. (%s)\n", __FUNCTION__, handsetPath.c_str());

  // The data in force steps aside while the file is loaded, and comes back if
  // it does not load whole.
  ParamUnit* oldUnits = type->paramUnitHash;
  ParamTree* oldTree = type->paramTreeHash;
  const int oldUnusedId = type->unusedParamId;
  type->paramUnitHash = nullptr;
  type->paramTreeHash = nullptr;
  const bool loaded = audioTypeLoadParamUnitHash(type) && audioTypeLoadParamTreeHash(type) &&
                      pvAnswersAsBefore(type, oldUnits, oldTree);
  if (loaded) {
    releaseUnitsAndTree(oldUnits, oldTree);
  } else {
    releaseUnitsAndTree(type->paramUnitHash, type->paramTreeHash);
    type->paramUnitHash = oldUnits;
    type->paramTreeHash = oldTree;
    ERR_LOG("%s(), %s does not load whole; %s AudioType keeps the data in force\n", __FUNCTION__,
            handsetPath.c_str(), audioTypeName);
  }
  type->unusedParamId = oldUnusedId;
  xmlFreeDoc(type->audioParamDoc);
  type->audioParamDoc = nullptr;
  if (loaded) __atomic_store_n(&type->allowReload, 0, __ATOMIC_RELEASE);
  audioTypeUnlock(type);
  return loaded ? 1 : 0;
}

void appHandleReloadCustXml(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), AppHandle is NULL\n", __FUNCTION__);
    return;
  }
  INFO_LOG("%s(), Scan the folder for applying cust audio parameter\n", __FUNCTION__);
  if (appHandle->xmlCusDir == nullptr) return;
  struct dirent** names = nullptr;
  int n = kv_scandir(appHandle->xmlCusDir, &names, nullptr, alphasort);
  if (n < 0) {
    ERR_LOG("%s(), Scandir error (%s)\n", __FUNCTION__, appHandle->xmlCusDir);
    return;
  }
  for (int i = n - 1; i >= 0; i--) {
    const char* name = names[i]->d_name;
    if (strstr(name, AUDIO_PARAM_XML_POSFIX) != nullptr) {
      const std::string typeName = pvAudioTypeOfFileName(name);
      if (AudioType* type = appHandleGetAudioTypeByName(appHandle, typeName.c_str())) {
        __atomic_store_n(&type->allowReload, 1, __ATOMIC_RELEASE);
        ALOGD_ALWAYS("%s(), Notify xml file changed. (%s)\n", __FUNCTION__, name);
        appHandleNotifyAllCallbacks(appHandle, typeName.c_str());
        appHandleReloadAudioType(appHandle, typeName.c_str());
        ALOGD_ALWAYS("%s(), Reload audio type done. (%s)\n", __FUNCTION__, name);
      } else {
        ERR_LOG("%s(), Cannot find the audioType handle (%s)\n", __FUNCTION__, typeName.c_str());
      }
    } else {
      DEBUG_LOG("%s(), File name's posfix is not AudioParam.xml (%s)\n", __FUNCTION__, name);
    }
    free(names[i]);
  }
  free(names);
}

}  // extern "C"
