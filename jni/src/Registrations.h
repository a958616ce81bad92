// Registration of the natives of the three framework classes; 0 on success.
#pragma once

#include <jni.h>

namespace android {

int register_com_korvalen_powerhalwrapper_PowerHalWrapper(JNIEnv* env);
int register_com_korvalen_perfframe_FrameHintManagerImpl(JNIEnv* env);
int register_com_korvalen_amsAal_AalUtils(JNIEnv* env);

}  // namespace android
