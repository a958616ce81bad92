/*
 * Fake JavaVM and JNIEnv for the bridge tests. The constructor fills the function tables with
 * static callbacks, and they reach the most recently constructed FakeJni through one global
 * pointer. Each callback takes the lock and records what the bridge did: registered natives, class
 * references still held, and strings converted and held. It also models a pending exception. A
 * fault set for a class makes FindClass or RegisterNatives fail and set that exception, and any
 * checked call made while it is pending is listed in illegalCalls. Tests read these records
 * through the const accessors.
 */
#include "FakeJni.h"

#include <cstdlib>
#include <cstring>

namespace kv::jnitest {
namespace {

FakeJni* gCurrent = nullptr;

}  // namespace

FakeJni::FakeJni() {
  invoke_.GetEnv = getEnv;
  native_.FindClass = findClass;
  native_.RegisterNatives = registerNatives;
  native_.ExceptionCheck = exceptionCheck;
  native_.ExceptionClear = exceptionClear;
  native_.DeleteLocalRef = deleteLocalRef;
  native_.GetStringUTFChars = getStringUTFChars;
  native_.ReleaseStringUTFChars = releaseStringUTFChars;
  vm_.functions = &invoke_;
  env_.functions = &native_;
  // The callbacks receive only a JavaVM* or JNIEnv*, so this pointer is how they find the fake.
  // The destructor clears it.
  gCurrent = this;
}

FakeJni::~FakeJni() { gCurrent = nullptr; }

FakeJni& FakeJni::self() { return *gCurrent; }

// Faults are appended, and faultOf returns the first match, so a second fault for the same class
// has no effect.
void FakeJni::setFault(const std::string& className, ClassFault fault) {
  std::lock_guard<std::mutex> guard(lock_);
  faults_.emplace_back(className, fault);
}

// Takes no lock because its callers, findClass and registerNatives, already hold lock_.
ClassFault FakeJni::faultOf(const std::string& className) const {
  for (const auto& [name, fault] : faults_)
    if (name == className) return fault;
  return ClassFault::kNone;
}

jstring FakeJni::string(const std::string& text, bool convertible) {
  std::lock_guard<std::mutex> guard(lock_);
  strings_.push_back({text, convertible});
  // The handle is the stored record's address, which getStringUTFChars and releaseStringUTFChars
  // read back.
  return reinterpret_cast<jstring>(&strings_.back());
}

std::vector<Registration> FakeJni::registrations() const {
  std::lock_guard<std::mutex> guard(lock_);
  return registrations_;
}

// Returns the first method with this name from the first registration of the class that has one,
// or null.
void* FakeJni::method(const std::string& className, const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const Registration& r : registrations_)
    if (r.className == className)
      for (const RegisteredMethod& m : r.methods)
        if (m.name == name) return m.fn;
  return nullptr;
}

std::vector<std::string> FakeJni::illegalCalls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return illegalCalls_;
}

bool FakeJni::exceptionPending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pending_;
}

int FakeJni::classRefsHeld() const {
  std::lock_guard<std::mutex> guard(lock_);
  return classRefs_;
}

int FakeJni::stringsConverted() const {
  std::lock_guard<std::mutex> guard(lock_);
  return converted_;
}

int FakeJni::stringsHeld() const {
  std::lock_guard<std::mutex> guard(lock_);
  return held_;
}

void FakeJni::onRelease(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> guard(lock_);
  releaseObserver_ = std::move(observer);
}

// Called with lock_ held. When an exception is pending, it records the function's name and tells
// the caller to fail.
bool FakeJni::illegal(const char* function) {
  if (pending_) illegalCalls_.push_back(function);
  return pending_;
}

jint FakeJni::getEnv(JavaVM*, void** env, jint version) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  // Only version 1.4 is accepted. Setting getEnvFails_ makes JNI_OnLoad return -1.
  if (f.getEnvFails_ || version != JNI_VERSION_1_4) {
    *env = nullptr;
    return JNI_EVERSION;
  }
  *env = &f.env_;
  return JNI_OK;
}

jclass FakeJni::findClass(JNIEnv*, const char* name) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  if (f.illegal("FindClass")) return nullptr;
  if (f.faultOf(name) == ClassFault::kNotFound) {
    f.pending_ = true;  // NoClassDefFoundError
    return nullptr;
  }
  // The jclass is the address of the stored name, which registerNatives reads back. classRefs_
  // counts references that have not yet been deleted.
  f.classes_.emplace_back(name);
  ++f.classRefs_;
  return reinterpret_cast<jclass>(&f.classes_.back());
}

jint FakeJni::registerNatives(JNIEnv*, jclass cls, const JNINativeMethod* methods, jint count) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  if (f.illegal("RegisterNatives")) return JNI_ERR;
  const std::string& className = *reinterpret_cast<const std::string*>(cls);
  if (f.faultOf(className) == ClassFault::kRegisterFails) {
    f.pending_ = true;  // NoSuchMethodError
    return JNI_ERR;
  }
  Registration r{className, {}};
  // The name, signature and pointer are copied, so that method() can later hand the function to a
  // test.
  for (jint i = 0; i < count; ++i)
    r.methods.push_back({methods[i].name, methods[i].signature, methods[i].fnPtr});
  f.registrations_.push_back(std::move(r));
  return JNI_OK;
}

jboolean FakeJni::exceptionCheck(JNIEnv*) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  return f.pending_ ? JNI_TRUE : JNI_FALSE;
}

void FakeJni::exceptionClear(JNIEnv*) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  f.pending_ = false;
}

void FakeJni::deleteLocalRef(JNIEnv*, jobject ref) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  if (ref) --f.classRefs_;  // allowed with an exception pending
}

const char* FakeJni::getStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy) {
  FakeJni& f = self();
  std::lock_guard<std::mutex> guard(f.lock_);
  if (f.illegal("GetStringUTFChars")) return nullptr;
  const FakeString& s = *reinterpret_cast<const FakeString*>(string);
  // converted_ counts every attempt, failures included. held_ counts only successes, so it returns
  // to zero once every conversion has been released.
  ++f.converted_;
  if (!s.convertible) {
    f.pending_ = true;  // OutOfMemoryError
    return nullptr;
  }
  if (isCopy) *isCopy = JNI_TRUE;
  ++f.held_;
  return strdup(s.text.c_str());  // released with free(): a stray release shows
}

void FakeJni::releaseStringUTFChars(JNIEnv*, jstring string, const char* chars) {
  FakeJni& f = self();
  // The observer is copied under the lock and called after unlocking, so it may call back into the
  // fake without deadlocking on the non-recursive mutex.
  std::function<void(const std::string&)> observer;
  std::string text = reinterpret_cast<const FakeString*>(string)->text;
  {
    std::lock_guard<std::mutex> guard(f.lock_);  // allowed with an exception pending
    --f.held_;
    observer = f.releaseObserver_;
  }
  // Aborts when the characters do not match this string's text, for example when the pair passed
  // does not belong together.
  if (strcmp(chars, text.c_str()) != 0) std::abort();  // not this string's characters
  free(const_cast<char*>(chars));
  if (observer) observer(text);
}

}  // namespace kv::jnitest
