// The change callbacks: registration in order, and the notification that
// tells each of them which audio type's data file changed. The list is
// changed and walked under notifyLock, so a notification never walks a list
// being changed. Registration takes notifyLock before the handle lock: a
// callback holds notifyLock and may read parameters (the handle lock), so the
// other order would let a registration and a callback wait for each other.
#include <stdlib.h>

#include <utlist.h>

#include "Log.h"

extern "C" {

void appHandleRegXmlChangedCb(AppHandle* appHandle, NOTIFY_CB_FUN callbackFun) {
  INFO_LOG("%s(), appHandle = 0x%p, callbackFun = 0x%p\n", __FUNCTION__, (void*)appHandle,
           reinterpret_cast<void*>(callbackFun));
  if (appHandle == nullptr || callbackFun == nullptr) {
    WARN_LOG("%s(), Cannot register xml callback! (AppHandle = 0x%p, callbackFun = 0x%p)\n", __FUNCTION__,
             (void*)appHandle, reinterpret_cast<void*>(callbackFun));
    return;
  }
  pthread_rwlock_wrlock(&appHandle->notifyLock);
  appHandleWriteLock(appHandle, __FUNCTION__);
  NotifyCb* entry = nullptr;
  LL_FOREACH(appHandle->notifyCbList, entry) {
    if (entry->callback == callbackFun) break;
  }
  if (entry != nullptr) {
    INFO_LOG("%s(), Same callback function found. ignore it\n", __FUNCTION__);
  } else if ((entry = static_cast<NotifyCb*>(calloc(1, sizeof *entry))) != nullptr) {
    entry->callback = callbackFun;
    LL_APPEND(appHandle->notifyCbList, entry);
  }
  appHandleUnlock(appHandle);
  pthread_rwlock_unlock(&appHandle->notifyLock);
}

void appHandleUnregXmlChangedCb(AppHandle* appHandle, NOTIFY_CB_FUN callbackFun) {
  INFO_LOG("%s(), appHandle = 0x%p, callbackFun = 0x%p\n", __FUNCTION__, (void*)appHandle,
           reinterpret_cast<void*>(callbackFun));
  if (appHandle == nullptr || callbackFun == nullptr) {
    WARN_LOG("%s(), Cannot unregister xml callback! (AppHandle = 0x%p, callbackFun = %p)\n", __FUNCTION__,
             (void*)appHandle, reinterpret_cast<void*>(callbackFun));
    return;
  }
  pthread_rwlock_wrlock(&appHandle->notifyLock);
  appHandleWriteLock(appHandle, __FUNCTION__);
  NotifyCb *entry, *next;
  LL_FOREACH_SAFE(appHandle->notifyCbList, entry, next) {
    if (entry->callback == callbackFun) {
      LL_DELETE(appHandle->notifyCbList, entry);
      free(entry);
      INFO_LOG("%s(), Callback function unregistered. (0x%p, 0x%p)\n", __FUNCTION__,
               reinterpret_cast<void*>(callbackFun), reinterpret_cast<void*>(callbackFun));
      break;
    }
  }
  appHandleUnlock(appHandle);
  pthread_rwlock_unlock(&appHandle->notifyLock);
}

void appHandleNotifyAllCallbacks(AppHandle* appHandle, const char* audioTypeName) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), AppHandle is NULL\n", __FUNCTION__);
    return;
  }
  const int enabled = __atomic_load_n(&appHandle->xmlChangedNotifyEnabled, __ATOMIC_ACQUIRE);
  if (enabled != 1) {
    INFO_LOG("%s(), appHandle->xmlChangedNotifyEnabled = %d, don't notify callback!\n", __FUNCTION__, enabled);
    return;
  }
  pthread_rwlock_wrlock(&appHandle->notifyLock);
  INFO_LOG("%s(), Notify all callback function.\n", __FUNCTION__);
  NotifyCb* entry;
  LL_FOREACH(appHandle->notifyCbList, entry) {
    INFO_LOG("%s(), Notify callback function. (0x%p, %pf)\n", __FUNCTION__, reinterpret_cast<void*>(entry->callback),
             reinterpret_cast<void*>(entry->callback));
    entry->callback(appHandle, audioTypeName);
  }
  pthread_rwlock_unlock(&appHandle->notifyLock);
}

}  // extern "C"
