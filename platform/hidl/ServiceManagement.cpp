// The per-process service registry, its built-in services and its test hooks.
#define LOG_TAG "HidlServiceManagement"

#include <hidl/ServiceManagement.h>
#include <hidl/ServiceManagementTesting.h>

#include <cutils/properties.h>
#include <log/log.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Passthrough.h"
#include "Threadpool.h"

namespace android {
namespace hardware {
namespace details {

namespace {

using Key = std::pair<std::string, std::string>;  // descriptor, instance

// factory runs on the first lookup only. Its result is cached in instance, and later lookups
// return that object.
struct Builtin {
  std::function<sp<IBase>()> factory;
  sp<IBase> instance;
};

// Every field is read and written only with lock held.
struct Registry {
  std::mutex lock;
  std::map<Key, sp<IBase>> services;
  std::map<Key, Builtin> builtins;
  std::set<std::string> hidden;
  status_t registrationFailure = OK;
  bool passthroughDisabled = false;
};

// The simulated handset's hwservicemanager refuses to add the services named
// in this property (comma-separated "<fq-name>" or "<fq-name>/<instance>"), as
// the real one does when its policy denies the caller; the generated
// registerAsService then reports UNKNOWN_ERROR.
constexpr const char* kDeniedServicesProperty = "kv.sim.hwservicemanager.deny";

bool addDenied(const std::string& descriptor, const std::string& instance) {
  char value[PROPERTY_VALUE_MAX];
  // An unset or empty property denies nothing.
  if (property_get(kDeniedServicesProperty, value, "") == 0) return false;
  const std::string list = value;
  const std::string withInstance = descriptor + "/" + instance;
  size_t start = 0;
  // Using <= lets the loop also examine the empty entry after a trailing comma. An empty entry
  // never equals a descriptor and so never matches.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    if (entry == descriptor || entry == withInstance) return true;
    start = end + 1;
  }
  return false;
}

// Built on first use; function-local static initialization is thread-safe in C++11.
Registry& registry() {
  // Never destroyed: services may be looked up from static destructors.
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

// The service is stored under every descriptor of its interface chain, so a lookup by any base
// interface finds it too. A later registration under the same key replaces the earlier one.
status_t registerAsServiceInternal(const sp<IBase>& service, const std::string& instance) {
  if (service == nullptr) return BAD_VALUE;
  std::vector<std::string> chain;
  service->interfaceChain([&](const hidl_vec<hidl_string>& descriptors) {
    for (const hidl_string& d : descriptors) chain.emplace_back(d);
  });
  if (chain.empty()) return BAD_VALUE;

  // Only the first, most derived descriptor is checked against the deny list. The check reads a
  // property and runs before the lock is taken.
  if (addDenied(chain.front(), instance)) {
    ALOGW("hwservicemanager denied add of %s/%s", chain.front().c_str(), instance.c_str());
    return UNKNOWN_ERROR;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Set through setRegistrationFailure: every registration returns this status until it is reset.
  if (r.registrationFailure != OK) {
    ALOGW("registration of %s/%s refused (%d)", chain.front().c_str(), instance.c_str(),
          r.registrationFailure);
    return r.registrationFailure;
  }
  for (const std::string& descriptor : chain) {
    r.services[Key(descriptor, instance)] = service;
  }
  ALOGI("Registered %s/%s", chain.front().c_str(), instance.c_str());
  return OK;
}

sp<IBase> getRegisteredService(const std::string& descriptor, const std::string& instance) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // A hidden descriptor reads as absent even when registered or built in.
  if (r.hidden.count(descriptor)) return nullptr;
  const Key key(descriptor, instance);
  auto it = r.services.find(key);
  // A registered service takes precedence over a built-in one under the same key.
  if (it != r.services.end()) return it->second;
  auto builtin = r.builtins.find(key);
  if (builtin == r.builtins.end()) return nullptr;
  // The factory runs with the registry lock held, so it must not call back into these functions. A
  // null result is not cached, so the factory is called again on the next lookup.
  if (builtin->second.instance == nullptr) builtin->second.instance = builtin->second.factory();
  return builtin->second.instance;
}

void registerBuiltinService(const std::string& descriptor, const std::string& instance,
                            std::function<sp<IBase>()> factory) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Replacing a built-in discards any instance the old factory had already made.
  r.builtins[Key(descriptor, instance)] = Builtin{std::move(factory), nullptr};
}

void* getPassthroughFetch(const std::string& descriptor) {
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The flags are read under the lock, and the library is loaded after the lock is released.
    if (r.passthroughDisabled || r.hidden.count(descriptor)) return nullptr;
  }
  return loadPassthroughFetch(descriptor);
}

sp<IBase> getPassthroughBase(const std::string& descriptor, const std::string& instance) {
  void* fetch = getPassthroughFetch(descriptor);
  if (!fetch) return nullptr;
  // The fetched symbol is called as a function that takes the instance name and returns an IBase
  // pointer.
  return reinterpret_cast<IBase* (*)(const char*)>(fetch)(instance.c_str());
}

}  // namespace details

namespace testing {

void setRegistrationFailure(status_t status) {
  auto& r = details::registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.registrationFailure = status;
}

void setPassthroughDisabled(bool disabled) {
  auto& r = details::registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.passthroughDisabled = disabled;
}

void setServiceHidden(const std::string& descriptor, bool hidden) {
  auto& r = details::registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (hidden) {
    r.hidden.insert(descriptor);
  } else {
    r.hidden.erase(descriptor);
  }
}

// Built-in entries and their cached instances survive a reset. Registered services, hidden names
// and both failure hooks are cleared.
void resetServiceRegistry() {
  std::map<details::Key, sp<details::IBase>> dropped;
  {
    auto& r = details::registry();
    std::lock_guard<std::mutex> guard(r.lock);
    dropped.swap(r.services);
    r.hidden.clear();
    r.registrationFailure = OK;
    r.passthroughDisabled = false;
  }
  // Services are released outside the lock: their destructors may look up others.
  dropped.clear();
  // Resetting the thread pool comes after the registry is cleared and the dropped services have
  // been released.
  details::resetThreadpool();
}

}  // namespace testing
}  // namespace hardware
}  // namespace android
