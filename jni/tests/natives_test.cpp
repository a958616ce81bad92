// The registered natives called as the VM calls them: what reaches the vendor
// libraries, what comes back, the strings of nativeNotifyAppState, a wrapper
// lacking an entry point, and first calls racing from many threads.
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "BridgeFixture.h"

namespace kv::jnitest {
namespace {

constexpr char kFrame[] = "com/korvalen/perfframe/FrameHintManagerImpl";
constexpr char kPower[] = "com/korvalen/powerhalwrapper/PowerHalWrapper";
constexpr char kAal[] = "com/korvalen/amsAal/AalUtils";

// Calls the native at fn with these arguments (the types make the JNI signature).
template <typename... Args>
jint call(void* fn, JNIEnv* env, Args... args) {
  return reinterpret_cast<jint (*)(JNIEnv*, jclass, Args...)>(fn)(env, nullptr, args...);
}

struct ForwardCase {
  const char* className;
  const char* method;
  std::function<jint(void*, FakeJni&)> invoke;
  const char* library;   // tag of the library's log lines
  const char* received;  // the call as the library logged it
  const char* callName;  // logged by the bridge on every call; null: nothing
};

void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.method; }

// Arguments differ in every position, and the 64-bit ones do not fit 32 bits.
const ForwardCase kForwardCases[] = {
    {kFrame, "nativeMarkIntendedVsync", [](void* f, FakeJni& j) { return call(f, j.env(), jint{11}, jlong{4294967307}); },
     "libframeperf", "fbcNotifyIntendedVsync(11, 4294967307)", nullptr},
    {kFrame, "nativeMarkNoRender", [](void* f, FakeJni& j) { return call(f, j.env(), jlong{-4294967337}); },
     "libframeperf", "fbcNotifyNoRender(-4294967337)", nullptr},
    {kFrame, "nativeMarkDrawStart", [](void* f, FakeJni& j) { return call(f, j.env(), jlong{4294967313}); },
     "libframeperf", "fbcNotifyDrawStart(4294967313)", nullptr},
    {kFrame, "nativeMarkFrameComplete",
     [](void* f, FakeJni& j) { return call(f, j.env(), jint{11}, jint{2}, jint{5}, jlong{4294967331}); },
     "libframeperf", "fbcNotifyFrameComplete(11, 2, 5, 4294967331)", nullptr},
    {kPower, "nativeZyrPowerHint", [](void* f, FakeJni& j) { return call(f, j.env(), jint{21}, jint{22}); },
     "libpowerhintwrap", "PowerHal_Wrap_zyrPowerHint(21, 22)", nullptr},
    {kPower, "nativeZyrCusPowerHint", [](void* f, FakeJni& j) { return call(f, j.env(), jint{23}, jint{-24}); },
     "libpowerhintwrap", "PowerHal_Wrap_zyrCusPowerHint(23, -24)", nullptr},
    {kPower, "nativeQuerySysInfo", [](void* f, FakeJni& j) { return call(f, j.env(), jint{25}, jint{26}); },
     "libpowerhintwrap", "PowerHal_Wrap_querySysInfo(25, 26)", nullptr},
    {kPower, "nativeNotifyAppState",
     [](void* f, FakeJni& j) { return call(f, j.env(), j.string("com.example.app"), j.string("MainActivity"), jint{4242}, jint{1}); },
     "libpowerhintwrap", "PowerHal_Wrap_notifyAppState(\"com.example.app\", \"MainActivity\", 4242, 1)", nullptr},
    {kPower, "nativeScnReg", [](void* f, FakeJni& j) { return call(f, j.env()); },
     "libpowerhintwrap", "PowerHal_Wrap_scnReg()", "ScnReg"},
    {kPower, "nativeScnConfig",
     [](void* f, FakeJni& j) { return call(f, j.env(), jint{30}, jint{31}, jint{32}, jint{33}, jint{34}, jint{35}); },
     "libpowerhintwrap", "PowerHal_Wrap_scnConfig(30, 31, 32, 33, 34, 35)", "ScnConfig"},
    {kPower, "nativeScnUnreg", [](void* f, FakeJni& j) { return call(f, j.env(), jint{36}); },
     "libpowerhintwrap", "PowerHal_Wrap_scnUnreg(36)", "ScnUnreg"},
    {kPower, "nativeScnEnable", [](void* f, FakeJni& j) { return call(f, j.env(), jint{37}, jint{500}); },
     "libpowerhintwrap", "PowerHal_Wrap_scnEnable(37, 500)", "ScnEnable"},
    {kPower, "nativeScnDisable", [](void* f, FakeJni& j) { return call(f, j.env(), jint{38}); },
     "libpowerhintwrap", "PowerHal_Wrap_scnDisable(38)", "ScnDisable"},
    {kPower, "nativeScnUltraCfg",
     [](void* f, FakeJni& j) { return call(f, j.env(), jint{40}, jint{41}, jint{42}, jint{43}, jint{44}, jint{-45}); },
     "libpowerhintwrap", "PowerHal_Wrap_scnUltraCfg(40, 41, 42, 43, 44, -45)", "ScnUltraCfg"},
};

// Position of the first line with this tag and text, or -1.
int find(const std::vector<kv::LogEntry>& lines, const std::string& tag, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].tag == tag && lines[i].text == text) return static_cast<int>(i);
  return -1;
}

class Natives : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(onLoad(), 0x00010004);
  }
  void* method(const char* className, const char* name) {
    void* fn = jni_.method(className, name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  jint notifyAppState(jstring package, jstring activity, jint pid, jint state) {
    return call(method(kPower, "nativeNotifyAppState"), jni_.env(), package, activity, pid, state);
  }
};

class Forwarding : public Natives, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(Forwarding, PassesTheArgumentsAndReturnsTheResult) {
  const ForwardCase& c = GetParam();
  void* fn = method(c.className, c.method);
  ASSERT_NE(fn, nullptr);
  const jint result = c.invoke(fn, jni_);
  EXPECT_GT(result, 0);  // the library's call number, never the bridge's -1
  const std::vector<kv::LogEntry> lines = log_.entries();
  const int received = find(lines, c.library, std::string(c.received) + " = " + std::to_string(result));
  EXPECT_GE(received, 0) << c.received;
  if (c.callName) {
    EXPECT_EQ(lines.front().priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(find(lines, "PowerHalWrapper", c.callName), 0) << "logged first, once";
    EXPECT_EQ(lines.size(), 2u);
  } else {
    EXPECT_EQ(lines.size(), 1u);
  }
  EXPECT_EQ(jni_.stringsHeld(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachNative, Forwarding, ::testing::ValuesIn(kForwardCases),
                         [](const ::testing::TestParamInfo<ForwardCase>& info) {
                           return std::string(info.param.method);
                         });

TEST_F(Natives, ScenarioNamesAreLoggedOnEveryCall) {
  void* reg = method(kPower, "nativeScnReg");
  for (int i = 0; i < 3; ++i) call(reg, jni_.env());
  EXPECT_EQ(log_.count("ScnReg"), 3u);
}

// A null string reaches the wrapper as a null pointer; the converted strings
// are released once each, after the wrapper has had the call.
TEST_F(Natives, NotifyAppStatePassesANullStringAsNullAndReleasesAfterTheCall) {
  std::vector<size_t> callsSeenAtRelease;
  jni_.onRelease([&](const std::string&) {
    callsSeenAtRelease.push_back(log_.count("PowerHal_Wrap_notifyAppState("));
  });
  const jint first = notifyAppState(nullptr, jni_.string("SplashActivity"), 4243, 0);
  const jint second = notifyAppState(jni_.string("com.example.app"), nullptr, 4244, 2);
  const jint third = notifyAppState(nullptr, nullptr, 0, 0);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, "libpowerhintwrap",
      "PowerHal_Wrap_notifyAppState((null), \"SplashActivity\", 4243, 0) = " + std::to_string(first)));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, "libpowerhintwrap",
      "PowerHal_Wrap_notifyAppState(\"com.example.app\", (null), 4244, 2) = " + std::to_string(second)));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, "libpowerhintwrap",
      "PowerHal_Wrap_notifyAppState((null), (null), 0, 0) = " + std::to_string(third)));
  EXPECT_EQ(jni_.stringsConverted(), 2);
  EXPECT_EQ(jni_.stringsHeld(), 0);
  EXPECT_EQ(callsSeenAtRelease, (std::vector<size_t>{1, 2}));
}

// A string the VM cannot convert (its OutOfMemoryError pending) is not passed
// on as "no string": the call fails, what was converted is released and the
// VM's error stays pending for Java.
TEST_F(Natives, NotifyAppStateWithAStringThatCannotBeConvertedFails) {
  EXPECT_EQ(notifyAppState(jni_.string("com.example.app", false), jni_.string("MainActivity"), 1, 1), -1);
  EXPECT_EQ(jni_.stringsConverted(), 1);  // the activity was never asked for
  EXPECT_TRUE(jni_.exceptionPending());
  EXPECT_TRUE(jni_.illegalCalls().empty());
  jni_.env()->ExceptionClear();

  EXPECT_EQ(notifyAppState(jni_.string("com.example.app"), jni_.string("MainActivity", false), 1, 1), -1);
  EXPECT_EQ(jni_.stringsHeld(), 0);  // the package released
  EXPECT_TRUE(jni_.exceptionPending());
  EXPECT_TRUE(jni_.illegalCalls().empty());
  EXPECT_EQ(log_.count("PowerHal_Wrap_notifyAppState("), 0u);
}

TEST_F(Natives, SetSmartBacklightStrengthDoesNothing) {
  void* fn = method(kAal, "setSmartBacklightStrength");
  ASSERT_NE(fn, nullptr);
  reinterpret_cast<void (*)(JNIEnv*, jclass, jint)>(fn)(jni_.env(), nullptr, 128);
  EXPECT_TRUE(log_.entries().empty());  // no library call, no message
  EXPECT_TRUE(jni_.illegalCalls().empty());
}

// The power wrapper without PowerHal_Wrap_scnEnable, loaded first under the
// wrapper's name (its soname), so that the bridge's dlopen of
// "libpowerhintwrap.so" gets it whatever the library search path holds.
class WithoutScnEnable : public Natives {
 protected:
  void SetUp() override {
    Library loaded(dlopen("libpowerhintwrap.so", RTLD_NOW | RTLD_NOLOAD));
    if (loaded)
      GTEST_SKIP() << "this process has loaded libpowerhintwrap.so already; run the case in a "
                      "process of its own, as CTest does";
    variant_.reset(dlopen(KV_POWERHINTWRAP_NOSCNENABLE, RTLD_NOW | RTLD_LOCAL));
    ASSERT_NE(variant_, nullptr) << dlerror();
    Natives::SetUp();
  }
  Library variant_;  // closed last, after the bridge
};

TEST_F(WithoutScnEnable, EveryPowerNativeAnswersMinusOneAndTheSymbolIsLoggedOnce) {
  for (const ForwardCase& c : kForwardCases) {
    if (c.className != kPower) continue;
    EXPECT_EQ(c.invoke(method(c.className, c.method), jni_), -1) << c.method;
  }
  EXPECT_EQ(jni_.stringsConverted(), 0) << "nativeNotifyAppState touched its strings";
  const std::vector<kv::LogEntry> lines = log_.entries();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].tag, "PowerHalWrapper");
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(lines[0].text.rfind("phwScnEnable error: ", 0), 0u) << lines[0].text;
  EXPECT_NE(lines[0].text.find("PowerHal_Wrap_scnEnable"), std::string::npos) << lines[0].text;
  EXPECT_EQ(log_.count("error: "), 1u);
  EXPECT_EQ(log_.count("PowerHal_Wrap_"), 1u) << "the wrapper was called";
  EXPECT_EQ(log_.count("Scn"), 1u + 6u);  // the message, then each scenario call's name
}

// Many threads make the first call of the power group at the same moment.
constexpr int kThreads = 16;

std::vector<jint> raceFirstCalls(void* fn, JNIEnv* env) {
  std::vector<jint> results(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      results[i] = call(fn, env, jint{i}, jint{100 + i});
    });
  for (std::thread& t : threads) t.join();
  return results;
}

TEST_F(Natives, FirstCallsRacingFromManyThreadsAreAllForwarded) {
  std::vector<jint> results = raceFirstCalls(method(kPower, "nativeZyrPowerHint"), jni_.env());
  for (int i = 0; i < kThreads; ++i)
    EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, "libpowerhintwrap",
        "PowerHal_Wrap_zyrPowerHint(" + std::to_string(i) + ", " + std::to_string(100 + i) +
            ") = " + std::to_string(results[i])))
        << "thread " << i;
  EXPECT_EQ(log_.entries().size(), static_cast<size_t>(kThreads));
}

TEST_F(WithoutScnEnable, FirstCallsRacingFromManyThreadsResolveTheGroupOnce) {
  std::vector<jint> results = raceFirstCalls(method(kPower, "nativeZyrPowerHint"), jni_.env());
  EXPECT_EQ(results, std::vector<jint>(kThreads, -1));
  EXPECT_EQ(log_.count("phwScnEnable error: "), 1u);
  EXPECT_EQ(log_.entries().size(), 1u);
}

}  // namespace
}  // namespace kv::jnitest
