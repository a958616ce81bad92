// Finding the audio types in the search directories and loading them in stages.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <kv/path.h>

#include <paramvault/AudioType.h>

#include "Log.h"

namespace {

// The longest audio type name taken from a file name; longer prefixes are cut to this length.
constexpr size_t kMaxAudioTypeName = 50;

// The pointers are nulled so a second call does nothing and the stage loaders can test them.
void freeDocs(AudioType* audioType) {
  if (audioType->audioParamDoc != nullptr) {
    xmlFreeDoc(audioType->audioParamDoc);
    audioType->audioParamDoc = nullptr;
  }
  if (audioType->paramUnitDescDoc != nullptr) {
    xmlFreeDoc(audioType->paramUnitDescDoc);
    audioType->paramUnitDescDoc = nullptr;
  }
}

// Lists dir in alphasort order and walks it from the last name to the first. A name containing
// AUDIO_PARAM_XML_POSFIX contributes its text before the first underscore, so
// "Speech_AudioParam.xml" gives "Speech". A failing scan only logs.
void scanDir(AppHandle* appHandle, const char* dir) {
  struct dirent** entries = nullptr;
  int n = kv_scandir(dir, &entries, nullptr, alphasort);
  if (n < 0) {
    INFO_LOG("%s(), Scandir error (%s)\n", "appHandleLoadDirAudioTypeInfo", dir);
    return;
  }
  for (int i = n - 1; i >= 0; i--) {
    const char* fileName = entries[i]->d_name;
    if (strstr(fileName, AUDIO_PARAM_XML_POSFIX) != nullptr) {
      char audioType[kMaxAudioTypeName + 1];
      size_t len = strcspn(fileName, "_");
      if (len > kMaxAudioTypeName) {
        len = kMaxAudioTypeName;
      }
      memcpy(audioType, fileName, len);
      audioType[len] = '\0';
      if (appHandleIsValidAudioType(appHandle, audioType)) {
        appHandleAddAudioType(appHandle, audioType);
      } else {
        ALOGD_ALWAYS("%s(), Don't load audio param xml = %s\n", "appHandleLoadDirAudioTypeInfo",
                     fileName);
      }
    } else {
      DEBUG_LOG("%s(), File name's posfix is not AudioParam.xml (%s)\n",
                "appHandleLoadDirAudioTypeInfo", fileName);
    }
    // Each entry is freed as it is handled, and the array is freed after the loop.
    free(entries[i]);
  }
  free(entries);
}

}  // namespace

extern "C" {

// Rebuilds the whole list in a fixed order: the old types are released first, then each directory
// of the null-terminated xmlDir is scanned. After that come parsing, removal and revision by
// feature options, and hash building. The documents are freed last because the hash stages read
// them.
int appHandleLoadDirAudioTypeInfo(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  appHandleReleaseAudioTypeHash(appHandle);
  for (int i = 0; appHandle->xmlDir != nullptr && appHandle->xmlDir[i] != nullptr; i++) {
    scanDir(appHandle, appHandle->xmlDir[i]);
  }
  INFO_LOG("%s(), xmlCusDirReady = %d\n", __FUNCTION__, __atomic_load_n(&appHandle->xmlCusDirReady, __ATOMIC_ACQUIRE));
  appHandleLoadAllAudioTypeXml(appHandle);
  appHandleRemoveAudioTypeByFeatureOptions(appHandle);
  appHandleReviseXmlDocByFeatureOptions(appHandle);
  appHandleLoadAllAudioTypeHash(appHandle);
  appHandleReleaseAllAudioTypeXml(appHandle);
  return 1;
}

int appHandleLoadAllAudioTypeXml(AppHandle* appHandle) {
  AudioType *audioType, *tmp;
  HASH_ITER(hh, appHandle->audioTypeHash, audioType, tmp) {
    if (!appHandleLoadAudioTypeXml(appHandle, audioType)) {
      WARN_LOG("%s(), Load audio type XML failed. (%s)\n", __FUNCTION__, audioType->name);
      // A type that failed (missing, broken or too new a file) stays listed with
      // empty tables; none of its files is used.
      freeDocs(audioType);
    }
  }
  INFO_LOG("%s(), Load all audio type XML - ok\n", __FUNCTION__);
  return 1;
}

// Two passes: every type finishes stage 1 before any type starts stage 2. Only types whose two
// documents both loaded take part.
int appHandleLoadAllAudioTypeHash(AppHandle* appHandle) {
  AudioType *audioType, *tmp;
  HASH_ITER(hh, appHandle->audioTypeHash, audioType, tmp) {
    if (audioType->paramUnitDescDoc != nullptr && audioType->audioParamDoc != nullptr) {
      audioTypeLoadStage1Hash(audioType);
    }
  }
  HASH_ITER(hh, appHandle->audioTypeHash, audioType, tmp) {
    if (audioType->paramUnitDescDoc != nullptr && audioType->audioParamDoc != nullptr) {
      audioTypeLoadStage2Hash(audioType);
    }
  }
  INFO_LOG("%s(), Load all audio Hash - ok\n", __FUNCTION__);
  // The list is dumped only at debug level 0.
  if (__atomic_load_n(&appDebugLevel, __ATOMIC_RELAXED) == 0) {
    appHandleDumpAudioTypeList(appHandle);
  }
  return 1;
}

int appHandleReleaseAllAudioTypeXml(AppHandle* appHandle) {
  AudioType *audioType, *tmp;
  HASH_ITER(hh, appHandle->audioTypeHash, audioType, tmp) { freeDocs(audioType); }
  // The feature options document is freed here as well, once both feature option steps have used
  // it.
  if (appHandle->featureOptionsDoc != nullptr) {
    xmlFreeDoc(appHandle->featureOptionsDoc);
    appHandle->featureOptionsDoc = nullptr;
  }
  return 1;
}

int appHandleReleaseAudioTypeHash(AppHandle* appHandle) {
  AudioType *audioType, *tmp;
  HASH_ITER(hh, appHandle->audioTypeHash, audioType, tmp) {
    HASH_DEL(appHandle->audioTypeHash, audioType);
    audioTypeRelease(audioType);
  }
  return 1;
}

size_t appHandleGetNumOfAudioType(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(appHandle->audioTypeHash);
}

// Walks the hash in insertion order, one step per index; an index past the end gives null.
AudioType* appHandleGetAudioTypeByIndex(AppHandle* appHandle, size_t index) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  DEBUG_LOG("%s(), appHandle = 0x%p, index = %zu\n", __FUNCTION__, (void*)appHandle, index);
  size_t i = 0;
  for (AudioType* t = appHandle->audioTypeHash; t != nullptr; t = (AudioType*)t->hh.next, i++) {
    if (i == index) {
      return t;
    }
  }
  return nullptr;
}

AudioType* appHandleGetAudioTypeByName(AppHandle* appHandle, const char* name) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  DEBUG_LOG("%s(), appHandle = 0x%p, name = %s\n", __FUNCTION__, (void*)appHandle, name ? name : "NULL");
  if (name == nullptr) {
    return nullptr;
  }
  AudioType* found = nullptr;
  HASH_FIND_STR(appHandle->audioTypeHash, name, found);
  return found;
}

void appHandleDumpAudioTypeList(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return;
  }
  INFO_LOG("%s(), =================================\n", __FUNCTION__);
  INFO_LOG("%s(), Totoal num of Audio Type List = %zu\n", __FUNCTION__,
           (size_t)HASH_COUNT(appHandle->audioTypeHash));
  size_t i = 0;
  for (AudioType* t = appHandle->audioTypeHash; t != nullptr; t = (AudioType*)t->hh.next, i++) {
    INFO_LOG("%s(), AudioType[%zu] = %s\n", __FUNCTION__, i, t->name);
    audioTypeDump(t);
  }
}

}  // extern "C"
