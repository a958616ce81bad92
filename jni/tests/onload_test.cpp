// JNI_OnLoad against a fake VM: the version it asks for and answers, the
// classes and natives it registers, and what a class that cannot be
// registered costs the others.
#include <ostream>
#include <string>
#include <vector>

#include "BridgeFixture.h"

namespace kv::jnitest {
namespace {

// The three class paths serve as the keys given to setFault and as the className each registration
// is compared against, so they must match the paths the bridge registers.
constexpr char kFrame[] = "com/korvalen/perfframe/FrameHintManagerImpl";
constexpr char kPower[] = "com/korvalen/powerhalwrapper/PowerHalWrapper";
constexpr char kAal[] = "com/korvalen/amsAal/AalUtils";

// A name and signature pair with equality, so a class's whole method list can be compared in one
// EXPECT_EQ; the function pointer is checked separately, only for being non-null.
struct Method {
  std::string name;
  std::string signature;
  bool operator==(const Method& o) const { return name == o.name && signature == o.signature; }
};

// What the framework's classes declare, in registration order.
const std::vector<std::pair<std::string, std::vector<Method>>> kExpected = {
    {kPower,
     {{"nativeZyrPowerHint", "(II)I"},
      {"nativeZyrCusPowerHint", "(II)I"},
      {"nativeQuerySysInfo", "(II)I"},
      {"nativeNotifyAppState", "(Ljava/lang/String;Ljava/lang/String;II)I"},
      {"nativeScnReg", "()I"},
      {"nativeScnConfig", "(IIIIII)I"},
      {"nativeScnUnreg", "(I)I"},
      {"nativeScnEnable", "(II)I"},
      {"nativeScnDisable", "(I)I"},
      {"nativeScnUltraCfg", "(IIIIII)I"}}},
    {kFrame,
     {{"nativeMarkIntendedVsync", "(IJ)I"},
      {"nativeMarkNoRender", "(J)I"},
      {"nativeMarkDrawStart", "(J)I"},
      {"nativeMarkFrameComplete", "(IIIJ)I"}}},
    {kAal, {{"setSmartBacklightStrength", "(I)V"}}},
};

// Class names in the order the fake recorded them, so comparing against a vector checks order as
// well as membership.
std::vector<std::string> registeredClasses(const FakeJni& jni) {
  std::vector<std::string> names;
  for (const Registration& r : jni.registrations()) names.push_back(r.className);
  return names;
}

using OnLoad = BridgeFixture;

// With no JNIEnv, onLoad must answer JNI_ERR (-1) before it looks up any class, and it must log
// nothing.
TEST_F(OnLoad, WithoutAnEnvironmentAnswersMinusOneAndRegistersNothing) {
  jni_.failGetEnv();
  EXPECT_EQ(onLoad(), -1);
  EXPECT_TRUE(jni_.registrations().empty());
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(OnLoad, RegistersTheThreeClassesInOrderAndAnswersJni14) {
  // 0x00010004 is JNI_VERSION_1_4.
  EXPECT_EQ(onLoad(), 0x00010004);
  const std::vector<Registration> registered = jni_.registrations();
  // ASSERT rather than EXPECT, because the loop below indexes registered[i] for every expected
  // class.
  ASSERT_EQ(registered.size(), kExpected.size());
  for (size_t i = 0; i < kExpected.size(); ++i) {
    // Every failure inside this iteration is tagged with the class path.
    SCOPED_TRACE(kExpected[i].first);
    EXPECT_EQ(registered[i].className, kExpected[i].first);
    std::vector<Method> methods;
    for (const RegisteredMethod& m : registered[i].methods) {
      methods.push_back({m.name, m.signature});
      EXPECT_NE(m.fn, nullptr) << m.name;
    }
    EXPECT_EQ(methods, kExpected[i].second);
  }
  // Every class reference the bridge obtained has been released again by the time onLoad returns.
  EXPECT_EQ(jni_.classRefsHeld(), 0);
  EXPECT_TRUE(log_.entries().empty());
}

// One failure case: which class fails, how, and the tag its error line must carry.
struct Refusal {
  const char* className;
  ClassFault fault;
  const char* tag;  // of the "RegisterNatives error" line; null: none
};

// gtest prints the parameter with this in failure messages, e.g. "com/korvalen/amsAal/AalUtils
// refused".
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.className << (r.fault == ClassFault::kNotFound ? " not found" : " refused");
}

// Builds the case name from the last path segment plus the fault, e.g. kFrame with kNotFound gives
// "FrameHintManagerImplNotFound"; without a '/', rfind gives npos and npos + 1 is 0, so the whole
// string is used.
std::string refusalName(const ::testing::TestParamInfo<Refusal>& info) {
  std::string cls = info.param.className;
  return cls.substr(cls.rfind('/') + 1) +
         (info.param.fault == ClassFault::kNotFound ? "NotFound" : "Refused");
}

class OnLoadRefusal : public BridgeFixture, public ::testing::WithParamInterface<Refusal> {};

// A class absent from the process or refusing its natives: logged as the
// class's group logs it, the exception cleared (a VM refuses a library whose
// JNI_OnLoad leaves one pending), the other classes registered all the same.
TEST_P(OnLoadRefusal, LogsItClearsTheExceptionAndRegistersTheOthers) {
  const Refusal& refusal = GetParam();
  // The fault must be set before onLoad, while the bridge has not yet looked the class up.
  jni_.setFault(refusal.className, refusal.fault);
  EXPECT_EQ(onLoad(), 0x00010004);

  std::vector<std::string> others;
  // Expected order minus the failing class, e.g. a failing kFrame leaves {kPower, kAal}.
  for (const auto& [cls, methods] : kExpected)
    if (cls != refusal.className) others.push_back(cls);
  EXPECT_EQ(registeredClasses(jni_), others);
  // The streamed front() is evaluated only when the expectation fails, that is, when the list has
  // an element.
  EXPECT_TRUE(jni_.illegalCalls().empty()) << jni_.illegalCalls().front();
  EXPECT_FALSE(jni_.exceptionPending());
  EXPECT_EQ(jni_.classRefsHeld(), 0);

  const std::vector<kv::LogEntry> lines = log_.entries();
  // A null tag (the AalUtils cases) means the failure is silent.
  if (refusal.tag) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(lines[0].tag, refusal.tag);
    EXPECT_EQ(lines[0].text, "RegisterNatives error");
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

// Every class under both faults; the tag is the one that class's group logs with.
INSTANTIATE_TEST_SUITE_P(
    EachClass, OnLoadRefusal,
    ::testing::Values(Refusal{kPower, ClassFault::kNotFound, "PowerHalWrapper"},
                      Refusal{kPower, ClassFault::kRegisterFails, "PowerHalWrapper"},
                      Refusal{kFrame, ClassFault::kNotFound, "FBC"},
                      Refusal{kFrame, ClassFault::kRegisterFails, "FBC"},
                      Refusal{kAal, ClassFault::kNotFound, nullptr},
                      Refusal{kAal, ClassFault::kRegisterFails, nullptr}),
    refusalName);

TEST_F(OnLoad, EveryClassRefusedStillAnswersJni14) {
  for (const auto& [cls, methods] : kExpected) jni_.setFault(cls, ClassFault::kNotFound);
  EXPECT_EQ(onLoad(), 0x00010004);
  EXPECT_TRUE(jni_.registrations().empty());
  EXPECT_TRUE(jni_.illegalCalls().empty());
  EXPECT_FALSE(jni_.exceptionPending());
  // Two lines, for kPower and kFrame; kAal logs nothing, as in the parameterised cases.
  EXPECT_EQ(log_.count("RegisterNatives error"), 2u);
}

}  // namespace
}  // namespace kv::jnitest
