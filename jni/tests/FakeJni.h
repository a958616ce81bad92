// A virtual machine and environment made of the JNI function tables with the
// few functions the bridge calls; everything else is null. It records what was
// registered and can refuse a class, and keeps the rules a VM enforces: no
// call with an exception pending but the exception functions, every converted
// string released once. One instance at a time.
#pragma once

#include <jni.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kv::jnitest {

struct RegisteredMethod {
  std::string name;
  std::string signature;
  void* fn;
};

struct Registration {
  std::string className;
  std::vector<RegisteredMethod> methods;
};

enum class ClassFault { kNone, kNotFound, kRegisterFails };

class FakeJni {
 public:
  FakeJni();
  ~FakeJni();
  FakeJni(const FakeJni&) = delete;
  FakeJni& operator=(const FakeJni&) = delete;

  JavaVM* vm() { return &vm_; }
  JNIEnv* env() { return &env_; }

  // Faults to put on.
  void failGetEnv() { getEnvFails_ = true; }
  void setFault(const std::string& className, ClassFault fault);

  // A Java string; `convertible` false: GetStringUTFChars fails on it (out of memory).
  jstring string(const std::string& text, bool convertible = true);

  // What happened.
  std::vector<Registration> registrations() const;
  // The registered function of class.method, null when not registered.
  void* method(const std::string& className, const std::string& name) const;
  // JNI functions called while an exception was pending (not allowed).
  std::vector<std::string> illegalCalls() const;
  bool exceptionPending() const;
  // Local class references handed out and not deleted.
  int classRefsHeld() const;
  // String conversions: how many, and how many are not yet released.
  int stringsConverted() const;
  int stringsHeld() const;
  // Called with the string's text at each release, to see what the native had
  // done by then.
  void onRelease(std::function<void(const std::string&)> observer);

 private:
  struct FakeString {
    std::string text;
    bool convertible;
  };
  static FakeJni& self();
  static jint getEnv(JavaVM*, void** env, jint version);
  static jclass findClass(JNIEnv*, const char* name);
  static jint registerNatives(JNIEnv*, jclass cls, const JNINativeMethod* methods, jint count);
  static jboolean exceptionCheck(JNIEnv*);
  static void exceptionClear(JNIEnv*);
  static void deleteLocalRef(JNIEnv*, jobject ref);
  static const char* getStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy);
  static void releaseStringUTFChars(JNIEnv*, jstring string, const char* chars);
  // Records a call made with an exception pending; true when one was.
  bool illegal(const char* function);
  ClassFault faultOf(const std::string& className) const;

  mutable std::mutex lock_;
  JNIInvokeInterface_ invoke_{};
  JNINativeInterface_ native_{};
  JavaVM vm_{};
  JNIEnv env_{};
  bool getEnvFails_ = false;
  std::vector<std::pair<std::string, ClassFault>> faults_;
  std::deque<std::string> classes_;  // a jclass points at its name here
  int classRefs_ = 0;
  std::deque<FakeString> strings_;  // a jstring points at its entry here
  int converted_ = 0;
  int held_ = 0;
  bool pending_ = false;
  std::vector<Registration> registrations_;
  std::vector<std::string> illegalCalls_;
  std::function<void(const std::string&)> releaseObserver_;
};

}  // namespace kv::jnitest
