// The gralloc HAL as the direct channels use it: loaded once per process
// through hw_get_module("gralloc"), either generation. Every operation answers
// -19 (and isSameMemory false) when no usable HAL was found.
#pragma once

#include <cutils/native_handle.h>
#include <hardware/gralloc.h>
#include <hardware/gralloc1.h>
#include <stdint.h>

#include <utils/Singleton.h>

class GrallocHalWrapper : public android::Singleton<GrallocHalWrapper> {
 public:
  int registerBuffer(const native_handle_t* handle);
  int unregisterBuffer(const native_handle_t* handle);
  int lock(const native_handle_t* handle, int usage, int left, int top, int width, int height,
           void** vaddr);
  int unlock(const native_handle_t* handle);
  bool isSameMemory(const native_handle_t* a, const native_handle_t* b);

  int getVersion() const { return mVersion; }
  bool isReleaseImplyDelete() const { return mGrallocReleaseImplyDelete; }
  // gralloc1 errors as the module's negative errors.
  static int mapGralloc1Error(int grallocError);

 private:
  friend class android::Singleton<GrallocHalWrapper>;
  GrallocHalWrapper();
  ~GrallocHalWrapper();

  void loadGralloc1(const hw_module_t* module);
  void loadGralloc0(const hw_module_t* module);

  int mError = -19;
  int mVersion = -1;  // -1 none, 0 gralloc0, 1 gralloc1
  const gralloc_module_t* mGrallocModule = nullptr;
  alloc_device_t* mAllocDevice = nullptr;
  gralloc1_device_t* mGralloc1Device = nullptr;
  GRALLOC1_PFN_RETAIN mPfnRetain = nullptr;
  GRALLOC1_PFN_RELEASE mPfnRelease = nullptr;
  GRALLOC1_PFN_LOCK mPfnLock = nullptr;
  GRALLOC1_PFN_UNLOCK mPfnUnlock = nullptr;
  GRALLOC1_PFN_GET_BACKING_STORE mPfnGetBackingStore = nullptr;
  bool mGrallocReleaseImplyDelete = false;
};

// The singleton's lock and instance are defined once, in GrallocHalWrapper.cpp;
// declaring them here lets every user see that (clang warns otherwise).
template <>
android::Mutex android::Singleton<GrallocHalWrapper>::sLock;
template <>
GrallocHalWrapper* android::Singleton<GrallocHalWrapper>::sInstance;
