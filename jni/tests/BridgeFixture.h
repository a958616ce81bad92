// The bridge as a virtual machine would load it: from the vendor library
// folder of a handset made from the staged image, with a fake VM to call
// JNI_OnLoad, and the log lines of this process captured.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>

#include "FakeJni.h"
#include "kv/logcapture.h"
#include "sim/handset.h"

namespace kv::jnitest {

struct DlClose {
  void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, DlClose>;

class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
    // Each handset's copy is a library of its own: every case starts with
    // groups that were never loaded.
    const std::string path = handset_->hostPath("/vendor/" KV_TEST_LIBDIR "/libframehint_jni.so");
    bridge_.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    ASSERT_NE(bridge_, nullptr) << dlerror();
    onLoad_ = reinterpret_cast<jint (*)(JavaVM*, void*)>(dlsym(bridge_.get(), "JNI_OnLoad"));
    ASSERT_NE(onLoad_, nullptr) << dlerror();
  }

  jint onLoad() { return onLoad_(jni_.vm(), nullptr); }

  // The registered native class.name as a function of type Fn.
  template <typename Fn>
  Fn native(const std::string& className, const std::string& name) {
    return reinterpret_cast<Fn>(jni_.method(className, name));
  }

  FakeJni jni_;
  kv::LogCapture log_;
  std::unique_ptr<kv::sim::Handset> handset_;
  Library bridge_;  // closed before the handset goes
  jint (*onLoad_)(JavaVM*, void*) = nullptr;
};

}  // namespace kv::jnitest
