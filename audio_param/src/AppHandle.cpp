// The handle: the process instance, init, loading and teardown.
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <libxml/parser.h>
#include <utlist.h>

#include <paramvault/AudioType.h>

#include "Log.h"
#include "Watcher.h"
#include "SearchDirs.h"

namespace {

// Passed as cusDir for the process instance; appHandleParseXml keeps its own copy in xmlCusDir.
const char kCustomDir[] = "/data/vendor/audiohal/audio_param/";

AppHandle appHandleInst;
// Set once the instance is initialised and loaded; cleared by its uninit.
unsigned char appHandleInited = 0;

}  // namespace

extern "C" {

// Because this returns 1, appHandleInit always sets xmlChangedNotifyEnabled, so AudioParam files
// are looked up in the custom directory first.
int isCustXmlEnable(void) {
  INFO_LOG("%s(), %s(), always return 1\n", __FUNCTION__, __FUNCTION__);
  return 1;
}

// The flag is set whether or not the parse succeeded, so a failed load is not retried until
// appHandleUninit clears it.
AppHandle* appHandleGetInstance(void) {
  appHandleInstWriteLock(__FUNCTION__);
  if (!__atomic_load_n(&appHandleInited, __ATOMIC_ACQUIRE)) {
    appHandleInit(&appHandleInst);
    const char** dirList = appGetXmlDirFromProperty();
    appHandleParseXml(&appHandleInst, dirList ? dirList : pvTargetDirList(), kCustomDir);
    // The handle keeps dirList itself as xmlDir once the parse passes its checks; only a list that
    // it refused is released here.
    if (dirList != nullptr && appHandleInst.xmlDir != dirList) {
      pvReleaseDirList(dirList);  // refused before the handle took it
    }
    __atomic_store_n(&appHandleInited, 1, __ATOMIC_RELEASE);
  }
  appHandleInstUnlock();
  return &appHandleInst;
}

int appHandleInit(AppHandle* appHandle) {
  INFO_LOG("%s(), appHandle = 0x%p\n", __FUNCTION__, (void*)appHandle);
  if (appHandle == nullptr) {
    WARN_LOG("%s(), AppHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  // Zeroing leaves xmlDir and xmlCusDir null, which is what lets the first appHandleParseXml pass
  // its already-parsed check.
  memset(appHandle, 0, sizeof *appHandle);
  // -1 marks no descriptor, since 0 is a valid one.
  appHandle->inotifyFd = -1;
  appHandle->saveUnsignedHex = 1;
  // No watcher runs until appHandleParseXml starts one.
  appHandle->appThreadExit = 1;
  appHandle->xmlChangedNotifyEnabled = isCustXmlEnable();
  pthread_rwlock_init(&appHandle->lock, nullptr);
  pthread_rwlock_init(&appHandle->notifyLock, nullptr);
  __atomic_store_n(&appDebugLevel, getDebugLevel(), __ATOMIC_RELAXED);
  appHandleShowAudioTypeSupportedVerInfo(appHandle);
  utilDumpAudioTypeLoadingList(appAudioTypeLoadingList);
  return 1;
}

int appHandleParseXml(AppHandle* appHandle, const char** dirList, const char* cusDir) {
  INFO_LOG("%s(), appHandle = 0x%p, dir = %s, cusDir = %s\n", __FUNCTION__, (void*)appHandle,
           dirList && dirList[0] ? dirList[0] : "NULL", cusDir ? cusDir : "NULL");
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  if (dirList == nullptr) {
    ERR_LOG("%s(), dir is NULL\n", __FUNCTION__);
    return 0;
  }
  appHandleWriteLock(appHandle, __FUNCTION__);
  // Checked under the lock, so that two parses at once cannot both pass.
  if (appHandle->xmlDir != nullptr || appHandle->xmlCusDir != nullptr) {
    appHandleUnlock(appHandle);
    ERR_LOG("%s(), XML already parsed, don't call the appHandleParseXml twice!\n", __FUNCTION__);
    return 0;
  }
  // The list is taken over rather than copied and is later freed by appHandleUninit, while cusDir
  // is copied.
  appHandle->xmlDir = dirList;
  appHandle->xmlCusDir = cusDir ? strdup(cusDir) : nullptr;
  for (int i = 0; dirList[i] != nullptr; i++) {
    INFO_LOG("%s(), XmlDir[%d] = %s\n", __FUNCTION__, i, dirList[i]);
  }
  INFO_LOG("%s(), XmlCusDir = %s\n", __FUNCTION__, appHandle->xmlCusDir ? appHandle->xmlCusDir : "NULL");

  // Feature options are loaded before the audio types because the pass that removes audio types
  // and elements depends on the option values.
  appHandleLoadDirFeatureOptionsInfo(appHandle);
  appHandleLoadDirAudioTypeInfo(appHandle);
  // Released before the watcher starts, since the watcher takes the handle's locks itself.
  appHandleUnlock(appHandle);

  if (!pvStartWatcher(appHandle)) {
    ERR_LOG("%s(), Create app thread fail!\n", __FUNCTION__);
    // The loaded data and directories stay in the handle even when this returns 0.
    return 0;
  }
  INFO_LOG("%s(), Create app thread successfully\n", __FUNCTION__);
  return 1;
}

int appHandleUninit(AppHandle* appHandle) {
  INFO_LOG("%s(), appHandle = 0x%p\n", __FUNCTION__, (void*)appHandle);
  if (appHandle == nullptr) {
    WARN_LOG("%s(), AppHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  // The watcher and the reload threads first, with no lock held (they take
  // the handle's locks themselves and read its directories).
  pvStopWatcher(appHandle);
  appHandleWriteLock(appHandle, __FUNCTION__);
  pvReleaseDirList(appHandle->xmlDir);
  appHandle->xmlDir = nullptr;
  free(appHandle->xmlCusDir);
  appHandle->xmlCusDir = nullptr;
  if (appHandle->featureOptionsDoc != nullptr) {
    xmlFreeDoc(appHandle->featureOptionsDoc);
    appHandle->featureOptionsDoc = nullptr;
  }

  NotifyCb *cb, *tmp;
  // The safe form is needed because each node is freed inside the loop.
  LL_FOREACH_SAFE(appHandle->notifyCbList, cb, tmp) {
    LL_DELETE(appHandle->notifyCbList, cb);
    free(cb);
  }

  if (appHandle == &appHandleInst) {
    // Clearing the flag makes the next appHandleGetInstance initialise and load again.
    __atomic_store_n(&appHandleInited, 0, __ATOMIC_RELEASE);
  }

  appHandleReleaseAudioTypeHash(appHandle);
  appHandleReleaseFeatureOptionsHash(appHandle);
  if (appLogFp != nullptr) {
    fflush(appLogFp);
  }
  // The caller owns the loading list, so only the pointer is dropped here.
  appAudioTypeLoadingList = nullptr;
  appHandleUnlock(appHandle);
  return 1;
}

}  // extern "C"
