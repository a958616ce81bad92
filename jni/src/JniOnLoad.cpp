// Entry point of the bridge: the virtual machine calls it when the framework
// loads the library.
#include <jni.h>

#include "Registrations.h"

namespace {

// In registration order.
constexpr int (*kRegistrations[])(JNIEnv*) = {
    android::register_com_korvalen_powerhalwrapper_PowerHalWrapper,
    android::register_com_korvalen_perfframe_FrameHintManagerImpl,
    android::register_com_korvalen_amsAal_AalUtils,
};

}  // namespace

// The classes are independent: one that cannot be registered (absent from this
// process, or not matching) still leaves the others' natives in place, so the
// library is accepted whatever the registrations gave.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return -1;
  for (auto registerClass : kRegistrations) registerClass(env);
  return JNI_VERSION_1_4;
}
