/*
 * Loads the gralloc HAL module once per process and presents one set of buffer calls over both of
 * its generations. The constructor reads the module's major API version and fills either the
 * gralloc0 module and alloc device or the gralloc1 device and its function pointers; only a
 * complete load sets mVersion to 0 or 1. Each public call dispatches on mVersion and answers -19
 * while it stays -1. gralloc1 results are turned into the module's negative errors by
 * mapGralloc1Error.
 */
#include "GrallocHalWrapper.h"

#include <string.h>

#define LOG_TAG "DirectChannel"
#include <log/log.h>

ANDROID_SINGLETON_STATIC_INSTANCE(GrallocHalWrapper)

namespace {

constexpr uint64_t kProducerCpuWriteOften = GRALLOC1_PRODUCER_USAGE_CPU_WRITE_OFTEN;  // 0x60

}  // namespace

GrallocHalWrapper::GrallocHalWrapper() {
  const hw_module_t* module = nullptr;
  int err = hw_get_module(GRALLOC_HARDWARE_MODULE_ID, &module);
  if (err != 0) ALOGE("couldn't load %s module (%s)", GRALLOC_HARDWARE_MODULE_ID, strerror(-err));
  if (module == nullptr) {
    // hw_get_module may fail without a negative code; mError then takes -19 so it still reads as a
    // failure.
    mError = err < 0 ? err : -19;
    return;
  }
  // The major version sits in bits 8 to 15 of module_api_version; e.g. 0x0100 gives 1 and loads
  // gralloc1, and any major above 1 loads nothing.
  const int major = (module->module_api_version >> 8) & 0xff;
  switch (major) {
    case 1: loadGralloc1(module); break;
    case 0: loadGralloc0(module); break;
    default: ALOGE("Unknown version, not supported"); break;
  }
}

void GrallocHalWrapper::loadGralloc1(const hw_module_t* module) {
  int err = gralloc1_open(module, &mGralloc1Device);
  if (err != 0) {
    ALOGE("cannot open gralloc1 device (%s)", strerror(-err));
    mError = err;
    mGralloc1Device = nullptr;
    return;
  }
  if (mGralloc1Device == nullptr || mGralloc1Device->getFunction == nullptr) {
    ALOGE("gralloc1_open returns no error, but result is nullptr");
    mError = -38;
    return;
  }
  // Each entry point is looked up through the device's getFunction; a missing one comes back null
  // and is caught below before mVersion is set.
  auto fetch = [this](int32_t descriptor) {
    return mGralloc1Device->getFunction(mGralloc1Device, descriptor);
  };
  mPfnRetain = reinterpret_cast<GRALLOC1_PFN_RETAIN>(fetch(GRALLOC1_FUNCTION_RETAIN));
  mPfnRelease = reinterpret_cast<GRALLOC1_PFN_RELEASE>(fetch(GRALLOC1_FUNCTION_RELEASE));
  mPfnLock = reinterpret_cast<GRALLOC1_PFN_LOCK>(fetch(GRALLOC1_FUNCTION_LOCK));
  mPfnUnlock = reinterpret_cast<GRALLOC1_PFN_UNLOCK>(fetch(GRALLOC1_FUNCTION_UNLOCK));
  mPfnGetBackingStore =
      reinterpret_cast<GRALLOC1_PFN_GET_BACKING_STORE>(fetch(GRALLOC1_FUNCTION_GET_BACKING_STORE));
  if (!mPfnRetain || !mPfnRelease || !mPfnLock || !mPfnUnlock || !mPfnGetBackingStore) {
    ALOGE("Function pointer for retain, release, lock, unlock and getBackingStore are %p, %p, "
          "%p, %p, %p",
          reinterpret_cast<void*>(mPfnRetain), reinterpret_cast<void*>(mPfnRelease),
          reinterpret_cast<void*>(mPfnLock), reinterpret_cast<void*>(mPfnUnlock),
          reinterpret_cast<void*>(mPfnGetBackingStore));
    mError = -22;
    return;
  }
  // getCapabilities takes the array size in count and writes back how many it filled; the loop
  // still stops at 3 whatever count comes back. Only RELEASE_IMPLY_DELETE is looked for:
  // GrallocDirectChannel reads it to decide whether it must close and delete a released handle
  // itself.
  int32_t caps[3] = {0, 0, 0};
  uint32_t count = 3;
  if (mGralloc1Device->getCapabilities) mGralloc1Device->getCapabilities(mGralloc1Device, &count, caps);
  for (uint32_t i = 0; i < count && i < 3; ++i)
    if (caps[i] == GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE) mGrallocReleaseImplyDelete = true;
  ALOGI("gralloc hal %ssupport RELEASE_IMPLY_DELETE", mGrallocReleaseImplyDelete ? "" : "does not ");
  // mVersion is set last, so any failure above leaves every call answering -19.
  mVersion = 1;
  mGrallocModule = reinterpret_cast<const gralloc_module_t*>(module);
  mError = 0;
}

void GrallocHalWrapper::loadGralloc0(const hw_module_t* module) {
  hw_device_t* device = nullptr;
  // gralloc0 buffers are registered, locked and unlocked through the module itself; the device
  // opened here is used by no call in this wrapper, and the destructor closes it.
  int err = module->methods->open(module, GRALLOC_HARDWARE_GPU0, &device);
  if (err != 0) {
    ALOGE("cannot open alloc device (%s)", strerror(-err));
    mError = err;
    return;
  }
  if (device == nullptr) {
    ALOGE("gralloc_open returns no error, but result is nullptr");
    mError = -38;
    return;
  }
  mAllocDevice = reinterpret_cast<alloc_device_t*>(device);
  mGrallocModule = reinterpret_cast<const gralloc_module_t*>(module);
  mVersion = 0;
  mError = 0;
}

GrallocHalWrapper::~GrallocHalWrapper() {
  if (mAllocDevice) mAllocDevice->common.close(&mAllocDevice->common);
}

// Under gralloc0 the handle is registered with the module, under gralloc1 it is retained; after a
// 0 result the caller owes a matching unregisterBuffer.
int GrallocHalWrapper::registerBuffer(const native_handle_t* handle) {
  switch (mVersion) {
    case 0: return mGrallocModule->registerBuffer(mGrallocModule, handle);
    case 1: return mapGralloc1Error(mPfnRetain(mGralloc1Device, handle));
    default: return -19;
  }
}

int GrallocHalWrapper::unregisterBuffer(const native_handle_t* handle) {
  switch (mVersion) {
    case 0: return mGrallocModule->unregisterBuffer(mGrallocModule, handle);
    case 1: return mapGralloc1Error(mPfnRelease(mGralloc1Device, handle));
    default: return -19;
  }
}

// The rectangle is passed as given; under gralloc1 the usage argument is not used, CPU-write-often
// producer usage is always asked for and -1 passes no acquire fence.
int GrallocHalWrapper::lock(const native_handle_t* handle, int usage, int left, int top, int width,
                            int height, void** vaddr) {
  switch (mVersion) {
    case 0:
      return mGrallocModule->lock(mGrallocModule, handle, usage, left, top, width, height, vaddr);
    case 1: {
      const gralloc1_rect_t region = {left, top, width, height};
      return mapGralloc1Error(
          mPfnLock(mGralloc1Device, handle, kProducerCpuWriteOften, 0, &region, vaddr, -1));
    }
    default: return -19;
  }
}

int GrallocHalWrapper::unlock(const native_handle_t* handle) {
  switch (mVersion) {
    case 0: return mGrallocModule->unlock(mGrallocModule, handle);
    case 1: {
      // gralloc1 hands back a release fence through this variable; its value is not used after the
      // call.
      int32_t releaseFence = -1;
      return mapGralloc1Error(mPfnUnlock(mGralloc1Device, handle, &releaseFence));
    }
    default: return -19;
  }
}

// Two handles are the same memory only when both backing-store queries succeed and give equal
// stores; a failed query gives false, as does any version but gralloc1.
bool GrallocHalWrapper::isSameMemory(const native_handle_t* a, const native_handle_t* b) {
  if (mVersion != 1) return false;
  gralloc1_backing_store_t storeA = 0, storeB = 0;
  return mPfnGetBackingStore(mGralloc1Device, a, &storeA) == GRALLOC1_ERROR_NONE &&
         mPfnGetBackingStore(mGralloc1Device, b, &storeB) == GRALLOC1_ERROR_NONE &&
         storeA == storeB;
}

// E.g. BAD_HANDLE gives -22 and NO_RESOURCES gives -12; a value outside the listed errors gives
// INT32_MIN, which callers testing for nonzero see as a failure.
int GrallocHalWrapper::mapGralloc1Error(int grallocError) {
  switch (grallocError) {
    case GRALLOC1_ERROR_NONE: return 0;
    case GRALLOC1_ERROR_BAD_DESCRIPTOR:
    case GRALLOC1_ERROR_BAD_HANDLE:
    case GRALLOC1_ERROR_BAD_VALUE: return -22;
    case GRALLOC1_ERROR_NOT_SHARED:
    case GRALLOC1_ERROR_NO_RESOURCES: return -12;
    case GRALLOC1_ERROR_UNDEFINED:
    case GRALLOC1_ERROR_UNSUPPORTED: return -38;
    default: return INT32_MIN;
  }
}
