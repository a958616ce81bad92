// Where the files of an audio type are looked for: the directory lists, the
// board-variant directory and the file search.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <boardinfo.h>
#include <cutils/properties.h>
#include <kv/path.h>
#include <utlist.h>

#include <paramvault/AudioType.h>

#include "Log.h"
#include "SearchDirs.h"

#include <string>

namespace {

// These are fixed, nullptr-terminated search lists; pvReleaseDirList refuses both, so they are
// never freed.
const char* targetDirList[] = {"/odm/etc/audio_param/", "/vendor/etc/audio_param/",
                               "/system/etc/audio_param/", nullptr};
const char* toolDirList[] = {".\\preload_xml\\", nullptr};

const char kDefPathProperty[] = "persist.vendor.audio.tuning.def_path";
constexpr size_t kDirBufSize = 512;

// Lists made by appGetXmlDirFromProperty: only these are freed by uninit, so
// that a caller's own list is never freed by the library.
struct OwnedDirList {
  const char** list;
  OwnedDirList* next;
};
// Head of the registry of lists handed out by appGetXmlDirFromProperty; ownedDirListsLock guards
// every read and change of it.
OwnedDirList* ownedDirLists = nullptr;
pthread_mutex_t ownedDirListsLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

const char** pvTargetDirList(void) { return targetDirList; }

// Frees only a list found in the registry, returning 1: first list[0] (its single directory
// string), then the array, then the registry node. A static, null or unknown list returns 0
// untouched. The node is unlinked under the lock, so a registered list is freed at most once.
int pvReleaseDirList(const char** dirList) {
  if (dirList == nullptr || dirList == targetDirList || dirList == toolDirList) {
    return 0;
  }
  OwnedDirList* found = nullptr;
  pthread_mutex_lock(&ownedDirListsLock);
  OwnedDirList* it;
  LL_FOREACH(ownedDirLists, it) {
    if (it->list == dirList) {
      found = it;
      break;
    }
  }
  if (found != nullptr) {
    LL_DELETE(ownedDirLists, found);
  }
  pthread_mutex_unlock(&ownedDirListsLock);
  if (found == nullptr) {
    return 0;
  }
  free((void*)dirList[0]);
  free((void*)dirList);
  free(found);
  return 1;
}

// Creates each prefix that ends before a '/', starting the search at 1 so the root is skipped,
// then the whole path. For example, "/data/a/b" makes "/data", "/data/a" and "/data/a/b".
// Failures, such as a folder that already exists, are ignored.
void pvMakeDirs(const char* dir) {
  if (dir == nullptr || *dir == '\0') return;
  std::string path = dir;
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    kv_mkdir(path.substr(0, at).c_str(), 0770);
  }
  kv_mkdir(path.c_str(), 0770);
}

// True for any path stat can reach, whether a file or a folder.
int pvPathExists(const char* path) {
  struct stat st;
  return kv_stat(path, &st) == 0;
}

// The caller frees the result. A dir ending in '/' gives a doubled slash:
// "/vendor/etc/audio_param/", "T" and "P" give "/vendor/etc/audio_param//TP", which POSIX reads as
// a single slash.
char* pvJoinPath(const char* dir, const char* name, const char* posfix) {
  // dir + "/" + name + posfix, allocated to fit whatever the lengths.
  size_t len = strlen(dir) + 1 + strlen(name) + strlen(posfix) + 1;
  char* path = (char*)malloc(len);
  if (path != nullptr) {
    snprintf(path, len, "%s/%s%s", dir, name, posfix);
  }
  return path;
}

// The first existing candidate wins. The custom folder is tried only when requested, enabled and
// set, and only for AUDIO_PARAM_XML_POSFIX; then each xmlDir entry in order. The returned path is
// malloc'd for the caller to free.
static char* searchFile(const char* fun, AppHandle* appHandle, const char* audioType,
                        const char* posfix, bool withCustomDir) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", fun);
    return nullptr;
  }
  if (audioType == nullptr || posfix == nullptr) {
    return nullptr;
  }
  // The flag is switched by appHandleCustXmlEnableChanged while watchers search.
  if (withCustomDir && __atomic_load_n(&appHandle->xmlChangedNotifyEnabled, __ATOMIC_ACQUIRE) &&
      appHandle->xmlCusDir != nullptr && strcmp(posfix, AUDIO_PARAM_XML_POSFIX) == 0) {
    char* path = pvJoinPath(appHandle->xmlCusDir, audioType, posfix);
    if (path != nullptr && pvPathExists(path)) {
      return path;
    }
    free(path);
  }
  for (int i = 0; appHandle->xmlDir != nullptr && appHandle->xmlDir[i] != nullptr; i++) {
    char* path = pvJoinPath(appHandle->xmlDir[i], audioType, posfix);
    if (path != nullptr && pvPathExists(path)) {
      return path;
    }
    free(path);
  }
  return nullptr;
}

extern "C" {

char* appHandleGetAudioTypeFilePath(AppHandle* appHandle, const char* audioType, const char* posfix) {
  return searchFile(__FUNCTION__, appHandle, audioType, posfix, true);
}

char* appHandleGetPreloadAudioTypeFilePath(AppHandle* appHandle, const char* audioType,
                                           const char* posfix) {
  return searchFile(__FUNCTION__, appHandle, audioType, posfix, false);
}

// UI types and types outside the loading list are refused before any file search. Otherwise the
// type is valid exactly when its PARAM_UNIT_DESC_XML_POSFIX file is found.
int appHandleIsValidAudioType(AppHandle* appHandle, const char* audioType) {
  if (utilIsUIAudioType(audioType)) {
    return 0;
  }
  if (!utilIsAudioTypeInLoadingList(audioType)) {
    return 0;
  }
  char* path = appHandleGetAudioTypeFilePath(appHandle, audioType, PARAM_UNIT_DESC_XML_POSFIX);
  if (path != nullptr) {
    free(path);
    return 1;
  }
  ERR_LOG("%s(), %s audio type is not valid! (%s is not exist)\n", __FUNCTION__,
          audioType ? audioType : "NULL", PARAM_UNIT_DESC_XML_POSFIX);
  return 0;
}

// When the property is set, its value is used as it stands. Otherwise a zero audio variant gives
// nullptr, and any other variant builds a vendor folder from the variant's text.
const char** appGetXmlDirFromProperty(void) {
  char* dir = (char*)calloc(1, kDirBufSize);
  property_get(kDefPathProperty, dir, "");
  if (dir[0] != '\0') {
    ALOGD_ALWAYS("%s(), %s = %s", __FUNCTION__, kDefPathProperty, dir);
  } else {
    if (proc_getHardwareInfoFor(HWINFO_ITEM_AUDIO_VARIANT) == 0) {
      free(dir);
      return nullptr;
    }
    char variant[16] = "";
    hwinfo_int2str(HWINFO_ITEM_AUDIO_VARIANT, variant, sizeof variant);
    snprintf(dir, kDirBufSize, "/vendor/etc/audio_param_vorna_%s/", variant);
    ALOGD_ALWAYS("%s(), vorna %s = %s", __FUNCTION__, kDefPathProperty, dir);
  }
  // calloc leaves list[1] null, which ends the one-entry list. The registry entry lets
  // pvReleaseDirList free the list later.
  const char** list = (const char**)calloc(2, sizeof(char*));
  OwnedDirList* owned = (OwnedDirList*)calloc(1, sizeof(OwnedDirList));
  list[0] = dir;
  owned->list = list;
  pthread_mutex_lock(&ownedDirListsLock);
  LL_PREPEND(ownedDirLists, owned);
  pthread_mutex_unlock(&ownedDirListsLock);
  ALOGD_ALWAYS("%s(), vorna %s = %s", __FUNCTION__, kDefPathProperty, list[0]);
  return list;
}

}  // extern "C"
