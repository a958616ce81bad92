// Service registration, its test hooks and passthrough lookup from the hw
// folders of a simulated handset.
#include <cutils/properties.h>
#include <hidl/HidlTransportSupport.h>
#include <hidl/ServiceManagementTesting.h>

#include <gtest/gtest.h>
#include <sim/handset.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "ITest.h"

using android::sp;
using android::hardware::hidl_string;
using android::hidl::base::V1_0::IBase;
using vendor::korvalen::hardware::kvtest::V1_0::ITest;
namespace testing_hooks = android::hardware::testing;

namespace {

// Gives "lib64" when pointers are 8 bytes and "lib" otherwise, so install copies each library into
// the hw folder that matches the word size of the test process.
constexpr const char* kLibDir = sizeof(void*) == 8 ? "lib64" : "lib";
// The passthrough cases treat this exact name as the only accepted one: dropping "-impl" or
// changing the version to 1.1 makes lookup find nothing.
constexpr const char* kImplName = "vendor.korvalen.hardware.kvtest@1.0-impl.so";

// add multiplies, so add(2, 3) gives 6 from this registered object and 5 from the library loaded
// from disk; StubLookupSkipsRegisteredServices uses this to tell which one answered.
class Local : public ITest {
 public:
  android::hardware::Return<int32_t> add(int32_t a, int32_t b) override { return a * b; }
  android::hardware::Return<void> instance(instance_cb cb) override {
    cb("local");
    return android::hardware::Void();
  }
  android::hardware::Return<void> share(uint64_t, uint32_t, share_cb cb) override {
    cb(false, android::hardware::hidl_memory());
    return android::hardware::Void();
  }
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    handset_ = kv::sim::Handset::createBare(&err);
    ASSERT_NE(nullptr, handset_) << err;
  }
  // Resetting drops every registered service and the registry's strong references to them, and
  // clears the threadpool configuration, so registrations from one test never reach the next.
  void TearDown() override { testing_hooks::resetServiceRegistry(); }

  // Copies a built test library to `partition`'s hw folder under `file`.
  void install(const char* built, const std::string& partition, const std::string& file) {
    std::filesystem::path to =
        handset_->hostPath("/" + partition + "/" + kLibDir + "/hw/" + file);
    std::filesystem::create_directories(to.parent_path());
    // overwrite_existing lets a later install to the same path replace an earlier copy instead of
    // failing.
    std::filesystem::copy_file(built, to, std::filesystem::copy_options::overwrite_existing);
  }

  std::unique_ptr<kv::sim::Handset> handset_;
};

TEST_F(RegistryTest, RegisteredServiceIsFoundUnderItsChain) {
  sp<ITest> local = new Local();
  ASSERT_EQ(android::OK, local->registerAsService("default"));
  sp<ITest> found = ITest::getService("default");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(local.get(), found.get());
  // The registry also answers under IBase::descriptor, the last entry of Local's interface chain,
  // with the same object.
  EXPECT_EQ(local.get(), android::hardware::details::getRegisteredService(IBase::descriptor, "default").get());
  EXPECT_EQ(nullptr, ITest::getService("other"));
}

// Only a weak pointer stays outside the scope, so promote succeeds only while the registry holds a
// strong reference, and fails once the reset drops it.
TEST_F(RegistryTest, RegistrationKeepsTheObjectAlive) {
  android::wp<ITest> weak;
  {
    sp<ITest> local = new Local();
    weak = local;
    ASSERT_EQ(android::OK, local->registerAsService());
  }
  EXPECT_NE(nullptr, weak.promote());
  testing_hooks::resetServiceRegistry();
  EXPECT_EQ(nullptr, weak.promote());
}

TEST_F(RegistryTest, RefusedRegistrationReportsTheChosenStatus) {
  // Registration then returns this status and stores nothing; setting OK again lets the same
  // object register normally.
  testing_hooks::setRegistrationFailure(android::PERMISSION_DENIED);
  sp<ITest> local = new Local();
  EXPECT_EQ(android::PERMISSION_DENIED, local->registerAsService("default"));
  EXPECT_EQ(nullptr, android::hardware::details::getRegisteredService(ITest::descriptor, "default"));
  testing_hooks::setRegistrationFailure(android::OK);
  EXPECT_EQ(android::OK, local->registerAsService("default"));
}

// The handset's policy property names the services its hwservicemanager
// refuses, by fq-name or fq-name/instance; other services and instances pass.
TEST_F(RegistryTest, HandsetPolicyDeniesNamedServices) {
  // Each case registers a fresh Local and resets the registry afterwards, so an earlier
  // registration cannot hide the outcome of a later one.
  const std::string fq = ITest::descriptor;
  struct Case {
    std::string deny;
    const char* instance;
    bool refused;
  } cases[] = {
      {fq, "default", true},
      {"other@1.0::IOther," + fq, "second", true},
      {fq + "/default", "default", true},
      {fq + "/default", "second", false},
      {fq + "x", "default", false},
      {"", "default", false},
  };
  for (const Case& c : cases) {
    // The deny list is comma-separated; fq + "x" is refused nothing because a name must match
    // whole, and the empty list refuses nothing.
    ASSERT_EQ(0, property_set("kv.sim.hwservicemanager.deny", c.deny.c_str()));
    sp<ITest> local = new Local();
    // A refused registration returns UNKNOWN_ERROR, and the following check confirms it stored
    // nothing.
    EXPECT_EQ(c.refused ? android::UNKNOWN_ERROR : android::OK, local->registerAsService(c.instance))
        << c.deny << " " << c.instance;
    EXPECT_EQ(!c.refused,
              android::hardware::details::getRegisteredService(fq, c.instance) != nullptr)
        << c.deny << " " << c.instance;
    testing_hooks::resetServiceRegistry();
  }
}

struct PassthroughCase {
  const char* name;
  const char* built;
  const char* partition;
  const char* file;
  bool found;
};

// The library is accepted from vendor, odm and system alike; every other case changes exactly one
// thing from an accepted one (file name, version, built library or folder) and expects nothing to
// be found.
const PassthroughCase kPassthroughCases[] = {
    {"vendor", KV_TEST_IMPL, "vendor", kImplName, true},
    {"odm", KV_TEST_IMPL, "odm", kImplName, true},
    {"system", KV_TEST_IMPL, "system", kImplName, true},
    {"withoutImplSuffix", KV_TEST_IMPL, "vendor", "vendor.korvalen.hardware.kvtest@1.0.so", false},
    {"otherVersion", KV_TEST_IMPL, "vendor", "vendor.korvalen.hardware.kvtest@1.1-impl.so", false},
    {"wrongSymbol", KV_TEST_IMPL_WRONG_SYMBOL, "vendor", kImplName, false},
    {"notInHw", KV_TEST_IMPL, "vendor", "../vendor.korvalen.hardware.kvtest@1.0-impl.so", false},
};

class PassthroughTest : public RegistryTest,
                        public ::testing::WithParamInterface<PassthroughCase> {};

TEST_P(PassthroughTest, LoadsByExactFileNameAndSymbol) {
  const PassthroughCase& c = GetParam();
  install(c.built, c.partition, c.file);
  // getStub true loads the library in-process; the instance it reports must be the requested "kv",
  // and add must return the true sum 5.
  sp<ITest> test = ITest::getService("kv", /*getStub=*/true);
  if (!c.found) {
    EXPECT_EQ(nullptr, test);
    return;
  }
  ASSERT_NE(nullptr, test);
  EXPECT_EQ(5, static_cast<int32_t>(test->add(2, 3)));
  std::string instance;
  test->instance([&](const hidl_string& s) { instance = s; });
  EXPECT_EQ("kv", instance);
  EXPECT_FALSE(test->isRemote());
}

INSTANTIATE_TEST_SUITE_P(Files, PassthroughTest, ::testing::ValuesIn(kPassthroughCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The unusable copy in odm does not stop lookup; the valid vendor copy is still found.
TEST_F(RegistryTest, FirstUsableLibraryWins) {
  install(KV_TEST_IMPL_WRONG_SYMBOL, "odm", kImplName);
  install(KV_TEST_IMPL, "vendor", kImplName);
  EXPECT_NE(nullptr, ITest::getService("default", true));
}

TEST_F(RegistryTest, DisabledPassthroughFindsNothing) {
  install(KV_TEST_IMPL, "vendor", kImplName);
  testing_hooks::setPassthroughDisabled(true);
  EXPECT_EQ(nullptr, ITest::getService("default", true));
  EXPECT_EQ(nullptr, ITest::getService("default", false));
  testing_hooks::setPassthroughDisabled(false);
  // The same install is found once the hook is cleared, so the nulls above came from the hook, not
  // from the install.
  EXPECT_NE(nullptr, ITest::getService("default", true));
}

TEST_F(RegistryTest, StubLookupSkipsRegisteredServices) {
  install(KV_TEST_IMPL, "vendor", kImplName);
  sp<ITest> local = new Local();
  ASSERT_EQ(android::OK, local->registerAsService("default"));
  EXPECT_EQ(6, static_cast<int32_t>(ITest::getService("default")->add(2, 3)));
  EXPECT_EQ(5, static_cast<int32_t>(ITest::getService("default", true)->add(2, 3)));
  testing_hooks::setServiceHidden(ITest::descriptor, true);
  // With the descriptor hidden, the plain lookup returns nothing even though a library is
  // installed.
  EXPECT_EQ(nullptr, ITest::getService("default"));
}

TEST_F(RegistryTest, RegisteredPassthroughServesAfterTheCallerLetsGo) {
  install(KV_TEST_IMPL, "vendor", kImplName);
  {
    // impl goes out of scope after registering, so only the registry's reference keeps the loaded
    // object serving the lookup below.
    sp<ITest> impl = ITest::getService("default", true);
    ASSERT_NE(nullptr, impl);
    ASSERT_EQ(android::OK, impl->registerAsService("default"));
  }
  sp<ITest> found = ITest::getService("default");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(5, static_cast<int32_t>(found->add(2, 3)));
}

TEST_F(RegistryTest, PassthroughIsReachableAsIBaseByDescriptor) {
  install(KV_TEST_IMPL, "vendor", kImplName);
  sp<IBase> base = android::hardware::details::getPassthroughBase(ITest::descriptor, "default");
  ASSERT_NE(nullptr, base);
  std::string descriptor;
  base->interfaceDescriptor([&](const hidl_string& d) { descriptor = d; });
  EXPECT_EQ(ITest::descriptor, descriptor);
  // An unknown package and a name without "@" both give null.
  EXPECT_EQ(nullptr, android::hardware::details::getPassthroughBase("no.such.pkg@1.0::INone", "default"));
  EXPECT_EQ(nullptr, android::hardware::details::getPassthroughBase("malformed", "default"));
}

TEST_F(RegistryTest, CastFromBaseChecksTheInterface) {
  sp<IBase> base = new Local();
  EXPECT_NE(nullptr, static_cast<sp<ITest>>(ITest::castFrom(base)));
  std::vector<std::string> chain;
  base->interfaceChain([&](const auto& v) {
    for (const auto& d : v) chain.emplace_back(d);
  });
  // The chain lists the most derived descriptor first and IBase last.
  EXPECT_EQ((std::vector<std::string>{ITest::descriptor, IBase::descriptor}), chain);
}

TEST_F(RegistryTest, JoinReturnsWhenThePoolIsStopped) {
  android::hardware::configureRpcThreadpool(2, true);
  auto config = testing_hooks::threadpoolConfiguration();
  EXPECT_TRUE(config.configured);
  EXPECT_EQ(2u, config.maxThreads);
  EXPECT_TRUE(config.callerWillJoin);
  // joinRpcThreadpool blocks this thread until stopRpcThreadpool runs; without the stop,
  // joiner.join below would never return.
  std::thread joiner([] { android::hardware::joinRpcThreadpool(); });
  android::hardware::stopRpcThreadpool();
  joiner.join();
  testing_hooks::resetServiceRegistry();
  EXPECT_FALSE(testing_hooks::threadpoolConfiguration().configured);
}

}  // namespace
