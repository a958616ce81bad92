// Natives of com.korvalen.perfframe.FrameHintManagerImpl: each forwards a
// frame-timing notification to libframeperf, loaded on first use.
#include <iterator>

#include "NativeClass.h"
#include "Registrations.h"

namespace android {
namespace {

// Tag for the library's load and symbol errors and for the "RegisterNatives error" line.
constexpr char kTag[] = "FBC";

// These values index kFrameEntries and gFrame's slots, so they must follow the table's order.
enum FrameEntry : std::size_t { kIntendedVsync, kNoRender, kDrawStart, kFrameComplete };

// In resolution order.
constexpr EntryPoint kFrameEntries[] = {
    {"fbcNotifyIntendedVsync", "fbcNotifyIntendedVsync", nullptr},
    {"fbcNotifyNoRender", "fbcNotifyNoRender", nullptr},
    {"fbcNotifyDrawStart", "fbcNotifyDrawStart", nullptr},
    {"fbcNotifyFrameComplete", "fbcNotifyFrameComplete", nullptr},
};

// libframeperf.so is opened on the first call to any of the four natives. If any one of the four
// symbols is missing, every native here returns -1.
LibraryGroup<std::size(kFrameEntries)> gFrame("libframeperf.so", kTag, kFrameEntries);

// Each signature's parameters must match the template's Args in order, for example "(IIIJ)I" with
// jint, jint, jint, jlong. No entry has a call name, so these natives log nothing per call.
const JNINativeMethod kMethods[] = {
    nativeMethod("nativeMarkIntendedVsync", "(IJ)I",
                 forwardNative<gFrame, kIntendedVsync, jint, jlong>),
    nativeMethod("nativeMarkNoRender", "(J)I", forwardNative<gFrame, kNoRender, jlong>),
    nativeMethod("nativeMarkDrawStart", "(J)I", forwardNative<gFrame, kDrawStart, jlong>),
    nativeMethod("nativeMarkFrameComplete", "(IIIJ)I",
                 forwardNative<gFrame, kFrameComplete, jint, jint, jint, jlong>),
};

}  // namespace

// Returns 0 or -1. A failure is logged under "FBC".
int register_com_korvalen_perfframe_FrameHintManagerImpl(JNIEnv* env) {
  return registerNativeClass(
      env, nativeClass("com/korvalen/perfframe/FrameHintManagerImpl", kMethods, kTag));
}

}  // namespace android
