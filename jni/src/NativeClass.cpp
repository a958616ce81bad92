#include "NativeClass.h"

namespace android {
namespace {

// Calling most JNI functions with an exception pending is not allowed, and one
// left pending when JNI_OnLoad returns makes the virtual machine refuse the
// whole library: a class that cannot be registered must not cost the others.
void clearPendingException(JNIEnv* env) noexcept {
  if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace

int registerNativeClass(JNIEnv* env, const NativeClass& natives) noexcept {
  int result = -1;
  if (jclass cls = env->FindClass(natives.className)) {
    if (env->RegisterNatives(cls, natives.methods, static_cast<jint>(natives.count)) == JNI_OK)
      result = 0;
    clearPendingException(env);
    env->DeleteLocalRef(cls);
  } else {
    clearPendingException(env);
  }
  if (result != 0 && natives.failureTag)
    __android_log_write(ANDROID_LOG_ERROR, natives.failureTag, "RegisterNatives error");
  return result;
}

}  // namespace android
