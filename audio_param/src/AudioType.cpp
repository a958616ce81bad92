// The audio type record: creation, release, dump and its lock.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <paramvault/AudioType.h>
#include <paramvault/Category.h>
#include <paramvault/ParamTreeView.h>
#include <paramvault/ParamUnit.h>

#include "Log.h"
#include "SavedFiles.h"
#include "ParamInfoXml.h"

extern "C" {

// The record is zero-filled, so every table, document, tabName, both minor versions and the dirty
// and allowReload flags start empty or zero. The majors start at 1, so an untouched record reads
// as version 1.0, the same default readVersion sets when a file has no readable version. The name
// is duplicated, so the caller keeps its own string; audioTypeRelease frees the copy.
AudioType* audioTypeCreate(AppHandle* appHandle, const char* name) {
  AudioType* audioType = (AudioType*)calloc(1, sizeof(AudioType));
  audioType->name = strdup(name);
  audioType->paramUnitDescVerMaj = 1;
  audioType->audioParamVerMaj = 1;
  audioType->appHandle = appHandle;
  pthread_rwlock_init(&audioType->lock, nullptr);
  return audioType;
}

// HASH_ITER keeps the next record before the body runs, so each record can be unlinked and freed
// inside the loop. Both tables end empty, so they can be filled again by a later load.
void audioTypeReleaseAudioParam(AudioType* audioType) {
  if (audioType == nullptr) {
    return;
  }
  ParamTree *entry, *nextEntry;
  HASH_ITER(hh, audioType->paramTreeHash, entry, nextEntry) {
    HASH_DEL(audioType->paramTreeHash, entry);
    paramTreeRelease(entry);
  }
  ParamUnit *unit, *nextUnit;
  HASH_ITER(hh, audioType->paramUnitHash, unit, nextUnit) {
    HASH_DEL(audioType->paramUnitHash, unit);
    paramUnitRelease(unit);
  }
}

// Tables are freed with categories last, after the trees, units, tree view and parameter info that
// were loaded after them.
void audioTypeRelease(AudioType* audioType) {
  if (audioType == nullptr) {
    return;
  }
  INFO_LOG("%s(), Free %s AudioType\n", __FUNCTION__, audioType->name);
  pvForgetSavedFile(audioType);
  xmlFreeDoc(audioType->audioParamDoc);
  xmlFreeDoc(audioType->paramUnitDescDoc);
  xmlFreeDoc(audioType->paramTreeViewDoc);
  audioTypeReleaseAudioParam(audioType);
  paramTreeViewRelease(audioType->paramTreeView);
  audioTypeReleaseParamInfo(audioType);
  CategoryType *categoryType, *nextCategoryType;
  HASH_ITER(hh, audioType->categoryTypeHash, categoryType, nextCategoryType) {
    HASH_DEL(audioType->categoryTypeHash, categoryType);
    categoryTypeRelease(categoryType);
  }
  // Everything that lives under the lock is gone by now. No thread may still hold or wait on it,
  // because POSIX leaves destroying a held rwlock undefined.
  pthread_rwlock_destroy(&audioType->lock);
  free(audioType->name);
  free(audioType->tabName);
  free(audioType);
}

// The two flags are read with relaxed atomic loads and no lock is taken, so the dump is only a
// snapshot.
void audioTypeDump(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return;
  }
  INFO_LOG("%s(), ====================================", __FUNCTION__);
  INFO_LOG("%s(), name = %s\n", __FUNCTION__, audioType->name);
  INFO_LOG("%s(), tabName = %s\n", __FUNCTION__, audioType->tabName ? audioType->tabName : "NULL");
  INFO_LOG("%s(), paramUnitDescVerMaj = %d\n", __FUNCTION__, audioType->paramUnitDescVerMaj);
  INFO_LOG("%s(), paramUnitDescVerMin = %d\n", __FUNCTION__, audioType->paramUnitDescVerMin);
  INFO_LOG("%s(), audioParamVerMaj = %d\n", __FUNCTION__, audioType->audioParamVerMaj);
  INFO_LOG("%s(), audioParamVerMin = %d\n", __FUNCTION__, audioType->audioParamVerMin);
  INFO_LOG("%s(), unusedParamId = %d\n", __FUNCTION__, audioType->unusedParamId);
  INFO_LOG("%s(), dirty = %d\n", __FUNCTION__, __atomic_load_n(&audioType->dirty, __ATOMIC_RELAXED));
  INFO_LOG("%s(), allowReload = %d\n", __FUNCTION__, __atomic_load_n(&audioType->allowReload, __ATOMIC_RELAXED));
}

// A name that is already present also returns null, so callers can tell it from a bad argument
// only through the log.
AudioType* appHandleAddAudioType(AppHandle* appHandle, const char* audioTypeName) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), The appHandle is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (audioTypeName == nullptr) {
    ERR_LOG("%s(), The audioTypeName is NULL\n", __FUNCTION__);
    return nullptr;
  }
  AudioType* audioType = nullptr;
  HASH_FIND_STR(appHandle->audioTypeHash, audioTypeName, audioType);
  if (audioType != nullptr) {
    INFO_LOG("%s(), %s(), %s Audio type alread added\n", __FUNCTION__, __FUNCTION__, audioTypeName);
    return nullptr;
  }
  audioType = audioTypeCreate(appHandle, audioTypeName);
  // HASH_ADD_KEYPTR keys the table on the record's own name without copying it. The record must
  // leave appHandle->audioTypeHash before audioTypeRelease frees that name.
  HASH_ADD_KEYPTR(hh, appHandle->audioTypeHash, audioType->name, strlen(audioType->name), audioType);
  return audioType;
}

// Locks are always taken app handle first, then the type lock, in the same read or write mode. The
// type lock is only tried, never waited on, while the app lock is held. On a failed try the app
// lock is dropped for about 1 µs and then taken again, so a thread holding the type lock and
// asking for the app lock can finish. The function returns 0 in every case, including a null
// audioType.
static int audioTypeLock(AudioType* audioType, const char* callerFun, const char* fun, bool write) {
  if (audioType == nullptr) {
    WARN_LOG("%s(), audioType is NULL\n", fun);
    return 0;
  }
  AppHandle* appHandle = audioType->appHandle;
  auto lockHandle = [&] {
    write ? appHandleWriteLock(appHandle, callerFun) : appHandleReadLock(appHandle, callerFun);
  };
  lockHandle();
  while ((write ? pthread_rwlock_trywrlock(&audioType->lock)
                : pthread_rwlock_tryrdlock(&audioType->lock)) != 0) {
    DEBUG_LOG("%s(), Cannot lock the %s audioType lock, delay some time. (the locker is %s())\n", fun,
              audioType->name, pvLoadName(&audioType->lockCallerFun));
    appHandleUnlock(appHandle);
    usleep(1);
    lockHandle();
  }
  // This is written only after both locks are held; waiting threads print it as the current
  // locker.
  pvStoreName(&audioType->lockCallerFun, callerFun);
  DEBUG_LOG("%s(), %s audioType lock is locked by %s()\n", fun, audioType->name, callerFun);
  return 0;
}

int audioTypeReadLock(AudioType* audioType, const char* callerFun) {
  return audioTypeLock(audioType, callerFun, __FUNCTION__, false);
}

int audioTypeWriteLock(AudioType* audioType, const char* callerFun) {
  return audioTypeLock(audioType, callerFun, __FUNCTION__, true);
}

// Locks are released in the opposite order to audioTypeLock. Only the type lock's unlock result is
// returned. A null audioType returns 0, like a success.
int audioTypeUnlock(AudioType* audioType) {
  if (audioType == nullptr) {
    WARN_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  DEBUG_LOG("%s(), Unlock %s audioType lock\n", __FUNCTION__, audioType->name);
  int rc = pthread_rwlock_unlock(&audioType->lock);
  appHandleUnlock(audioType->appHandle);
  return rc;
}

}  // extern "C"
