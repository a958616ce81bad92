// Natives of com.korvalen.powerhalwrapper.PowerHalWrapper: each forwards to
// libpowerhintwrap, loaded on first use.
#include <iterator>

#include "NativeClass.h"
#include "Registrations.h"

namespace android {
namespace {

constexpr char kTag[] = "PowerHalWrapper";

enum PowerEntry : std::size_t {
  kZyrPowerHint,
  kZyrCusPowerHint,
  kQuerySysInfo,
  kNotifyAppState,
  kScnReg,
  kScnConfig,
  kScnUnreg,
  kScnEnable,
  kScnDisable,
  kScnUltraCfg,
};

// In resolution order; the scenario calls log their name on every call.
constexpr EntryPoint kPowerEntries[] = {
    {"PowerHal_Wrap_zyrPowerHint", "phwZyrPowerHint", nullptr},
    {"PowerHal_Wrap_zyrCusPowerHint", "phwZyrCusPowerHint", nullptr},
    {"PowerHal_Wrap_querySysInfo", "phwQuerySysInfo", nullptr},
    {"PowerHal_Wrap_notifyAppState", "phwNotifyAppState", nullptr},
    {"PowerHal_Wrap_scnReg", "phwScnReg", "ScnReg"},
    {"PowerHal_Wrap_scnConfig", "phwScnConfig", "ScnConfig"},
    {"PowerHal_Wrap_scnUnreg", "phwScnUnreg", "ScnUnreg"},
    {"PowerHal_Wrap_scnEnable", "phwScnEnable", "ScnEnable"},
    {"PowerHal_Wrap_scnDisable", "phwScnDisable", "ScnDisable"},
    {"PowerHal_Wrap_scnUltraCfg", "phwScnUltraCfg", "ScnUltraCfg"},
};

LibraryGroup<std::size(kPowerEntries)> gPower("libpowerhintwrap.so", kTag, kPowerEntries);

// A Java string as modified UTF-8 for the length of a call; null stays null.
class Utf8Chars {
 public:
  Utf8Chars(JNIEnv* env, jstring string) noexcept
      : env_(env), string_(string), chars_(string ? env->GetStringUTFChars(string, nullptr) : nullptr) {}
  ~Utf8Chars() {
    if (chars_) env_->ReleaseStringUTFChars(string_, chars_);
  }
  Utf8Chars(const Utf8Chars&) = delete;
  Utf8Chars& operator=(const Utf8Chars&) = delete;

  // A string that could not be converted (the VM has an exception pending).
  bool failed() const noexcept { return string_ && !chars_; }
  const char* get() const noexcept { return chars_; }

 private:
  JNIEnv* env_;
  jstring string_;
  const char* chars_;
};

jint nativeNotifyAppState(JNIEnv* env, jclass, jstring package, jstring activity, jint pid,
                          jint state) noexcept {
  using NotifyFn = int32_t (*)(const char*, const char*, int32_t, int32_t);
  NotifyFn fn = gPower.entry<NotifyFn>(kNotifyAppState);
  if (!fn) return -1;
  // A string the VM could not convert is not passed on as a null pointer,
  // which means "no string": the call fails and the VM's error reaches Java.
  Utf8Chars packageChars(env, package);
  if (packageChars.failed()) return -1;
  Utf8Chars activityChars(env, activity);
  if (activityChars.failed()) return -1;
  return fn(packageChars.get(), activityChars.get(), pid, state);
}

const JNINativeMethod kMethods[] = {
    nativeMethod("nativeZyrPowerHint", "(II)I", forwardNative<gPower, kZyrPowerHint, jint, jint>),
    nativeMethod("nativeZyrCusPowerHint", "(II)I",
                 forwardNative<gPower, kZyrCusPowerHint, jint, jint>),
    nativeMethod("nativeQuerySysInfo", "(II)I", forwardNative<gPower, kQuerySysInfo, jint, jint>),
    nativeMethod("nativeNotifyAppState", "(Ljava/lang/String;Ljava/lang/String;II)I",
                 nativeNotifyAppState),
    nativeMethod("nativeScnReg", "()I", forwardNative<gPower, kScnReg>),
    nativeMethod("nativeScnConfig", "(IIIIII)I",
                 forwardNative<gPower, kScnConfig, jint, jint, jint, jint, jint, jint>),
    nativeMethod("nativeScnUnreg", "(I)I", forwardNative<gPower, kScnUnreg, jint>),
    nativeMethod("nativeScnEnable", "(II)I", forwardNative<gPower, kScnEnable, jint, jint>),
    nativeMethod("nativeScnDisable", "(I)I", forwardNative<gPower, kScnDisable, jint>),
    nativeMethod("nativeScnUltraCfg", "(IIIIII)I",
                 forwardNative<gPower, kScnUltraCfg, jint, jint, jint, jint, jint, jint>),
};

}  // namespace

int register_com_korvalen_powerhalwrapper_PowerHalWrapper(JNIEnv* env) {
  return registerNativeClass(
      env, nativeClass("com/korvalen/powerhalwrapper/PowerHalWrapper", kMethods, kTag));
}

}  // namespace android
