// Natives of com.korvalen.amsAal.AalUtils.
#include "NativeClass.h"
#include "Registrations.h"

namespace android {
namespace {

// The handset has no smart backlight: the request is accepted and ignored.
void setSmartBacklightStrength(JNIEnv*, jclass, jint) noexcept {}

const JNINativeMethod kMethods[] = {
    nativeMethod("setSmartBacklightStrength", "(I)V", setSmartBacklightStrength),
};

}  // namespace

int register_com_korvalen_amsAal_AalUtils(JNIEnv* env) {
  return registerNativeClass(env, nativeClass("com/korvalen/amsAal/AalUtils", kMethods, nullptr));
}

}  // namespace android
