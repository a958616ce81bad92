// The natives of one Java class and their registration.
#pragma once

#include <android/log.h>
#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "LibraryGroup.h"

namespace android {

struct NativeClass {
  const char* className;
  const JNINativeMethod* methods;
  std::size_t count;
  // Tag of the "RegisterNatives error" line when registration fails; null: not logged.
  const char* failureTag;
};

// Registers the class's natives; 0 on success, -1 on failure. A failure leaves
// no exception pending, so that the caller may go on using the environment.
int registerNativeClass(JNIEnv* env, const NativeClass& natives) noexcept;

template <std::size_t N>
NativeClass nativeClass(const char* className, const JNINativeMethod (&methods)[N],
                        const char* failureTag) noexcept {
  return {className, methods, N, failureTag};
}

// A native that forwards its arguments to entry point `Index` of `Group` and
// returns its result, or -1 when the entry point is absent. The entry's call
// name, if it has one, is logged on every call before forwarding.
template <auto& Group, std::size_t Index, typename... Args>
jint forwardNative(JNIEnv*, jclass, Args... args) noexcept {
  using EntryFn = int32_t (*)(Args...);
  EntryFn fn = Group.template entry<EntryFn>(Index);
  if (const char* name = Group.entryPoint(Index).callName)
    __android_log_write(ANDROID_LOG_ERROR, Group.tag(), name);
  return fn ? fn(args...) : -1;
}

// A JNINativeMethod for a function of any native signature.
template <typename Fn>
JNINativeMethod nativeMethod(const char* name, const char* signature, Fn* fn) noexcept {
  return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

}  // namespace android
