// The gralloc1 stand-ins through hw_get_module: capabilities of both variants,
// the functions by descriptor, the retain/lock/unlock/release round trip over
// the buffer's memory, backing stores, what they refuse, injected failures,
// the fence and handle ownership; nothing stays live.
#include <errno.h>
#include <fcntl.h>
#include <hardware/gralloc1.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gralloc_fixture.h"

namespace kv::gralloc_test {
namespace {

// Bounds the give-back loop, so that a module that never refuses cannot hang a test.
constexpr int kDrainLimit = 8;
// Each buffer is one row of 48 bytes.
constexpr int kSize = 48;
constexpr uint64_t kWrite = GRALLOC1_PRODUCER_USAGE_CPU_WRITE_OFTEN;
constexpr uint64_t kRead = GRALLOC1_CONSUMER_USAGE_CPU_READ_OFTEN;
// Fields are left, top, width and height: the whole one-row buffer.
constexpr gralloc1_rect_t kWhole = {0, 0, kSize, 1};

// fcntl(F_GETFD) returns -1 on a descriptor that is not open, which shows whether the device
// closed a handle's descriptor or an acquire fence.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// No device is opened in SetUp; each test calls open, and TearDown closes whatever device was
// opened.
class Gralloc1 : public GrallocTest {
 protected:
  void TearDown() override {
    if (device_) {
      // The device is closed before the base TearDown drops the handset that holds its module.
      EXPECT_EQ(gralloc1_close(device_), 0);
    }
    GrallocTest::TearDown();
  }
  // Loads the module file and opens its device, fetching the functions.
  void open(const char* file) {
    module_ = load(file);
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(gralloc1_open(module_, &device_), 0);
    ASSERT_NE(device_, nullptr);
    // Each function is fetched by descriptor and cast to its typed pointer; a null entry fails the
    // ASSERT below.
    retain_ = function<GRALLOC1_PFN_RETAIN>(GRALLOC1_FUNCTION_RETAIN);
    release_ = function<GRALLOC1_PFN_RELEASE>(GRALLOC1_FUNCTION_RELEASE);
    lock_ = function<GRALLOC1_PFN_LOCK>(GRALLOC1_FUNCTION_LOCK);
    unlock_ = function<GRALLOC1_PFN_UNLOCK>(GRALLOC1_FUNCTION_UNLOCK);
    store_ = function<GRALLOC1_PFN_GET_BACKING_STORE>(GRALLOC1_FUNCTION_GET_BACKING_STORE);
    ASSERT_TRUE(retain_ && release_ && lock_ && unlock_ && store_);
  }
  template <typename Pfn>
  Pfn function(int32_t descriptor) {
    return reinterpret_cast<Pfn>(device_->getFunction(device_, descriptor));
  }
  std::vector<int32_t> capabilities() {
    uint32_t count = 0;
    device_->getCapabilities(device_, &count, nullptr);
    // Two spare slots preset to -1 let the check see a device that writes more capabilities than
    // it announced: room would then come back larger than count.
    std::vector<int32_t> caps(count + 2, -1);
    uint32_t room = static_cast<uint32_t>(caps.size());
    device_->getCapabilities(device_, &room, caps.data());
    // room goes in as the space offered and comes back as the number written; for the
    // release-deletes variant 3 goes in and 1 must come out.
    EXPECT_EQ(room, count) << "written and announced differ";
    caps.resize(room);
    return caps;
  }

  int32_t retain(buffer_handle_t h) { return retain_(device_, h); }
  int32_t release(buffer_handle_t h) { return release_(device_, h); }
  int32_t lock(buffer_handle_t h, void** addr, const gralloc1_rect_t* region = &kWhole,
               uint64_t producer = kWrite, uint64_t consumer = 0, int32_t fence = -1) {
    return lock_(device_, h, producer, consumer, region, addr, fence);
  }
  int32_t unlock(buffer_handle_t h) {
    // Preset to a value other than -1, so a successful unlock that leaves the release fence
    // untouched is caught.
    int32_t fence = 42;
    int32_t rc = unlock_(device_, h, &fence);
    if (rc == GRALLOC1_ERROR_NONE) {
      EXPECT_EQ(fence, -1);
    }
    return rc;
  }
  int32_t store(buffer_handle_t h, gralloc1_backing_store_t* out) {
    return store_(device_, h, out);
  }
  // Gives back every lock of the handle.
  void unlockAll(buffer_handle_t h) {
    for (int i = 0; i < kDrainLimit && unlock(h) == GRALLOC1_ERROR_NONE; ++i) {
    }
  }

  const hw_module_t* module_ = nullptr;
  gralloc1_device_t* device_ = nullptr;
  GRALLOC1_PFN_RETAIN retain_ = nullptr;
  GRALLOC1_PFN_RELEASE release_ = nullptr;
  GRALLOC1_PFN_LOCK lock_ = nullptr;
  GRALLOC1_PFN_UNLOCK unlock_ = nullptr;
  GRALLOC1_PFN_GET_BACKING_STORE store_ = nullptr;
};

struct Variant {
  const char* file;
  // Whether the module announces release-imply-delete and frees the handle on its last release.
  bool releaseDeletes;
  const char* name;
};
// gtest prints the parameter by this name in failure messages.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Each name is the module name that ModuleAndDevice expects.
const Variant kVariants[] = {
    {GRALLOC_STANDIN_GRALLOC1_MODULE, false, "kv2104 gralloc stand-in (gralloc1)"},
    {GRALLOC_STANDIN_GRALLOC1_RELEASE_DELETES_MODULE, true,
     "kv2104 gralloc stand-in (gralloc1, release deletes)"},
};

class Gralloc1Variants : public Gralloc1, public ::testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    Gralloc1::SetUp();
    // Every parameterized test starts with its variant's device open and the functions fetched.
    open(GetParam().file);
  }
};

TEST_P(Gralloc1Variants, ModuleAndDevice) {
  EXPECT_EQ(module_->module_api_version, GRALLOC_MODULE_API_VERSION_1_0);
  // Pins version 1.0 to its number.
  EXPECT_EQ(module_->module_api_version, 0x0100);
  EXPECT_STREQ(module_->id, GRALLOC_HARDWARE_MODULE_ID);
  EXPECT_STREQ(module_->name, GetParam().name);
  EXPECT_EQ(device_->common.tag, HARDWARE_DEVICE_TAG);
  EXPECT_EQ(device_->common.module, module_);
  // Opening the device counts one device and holds no buffers.
  expectLive(1, 0, 0, 0);
}

TEST_P(Gralloc1Variants, Capabilities) {
  const std::vector<int32_t> expected =
      GetParam().releaseDeletes ? std::vector<int32_t>{GRALLOC1_CAPABILITY_RELEASE_IMPLY_DELETE}
                                : std::vector<int32_t>{};
  EXPECT_EQ(capabilities(), expected);
  // No room: nothing written.
  uint32_t room = 0;
  int32_t sentinel = -7;
  device_->getCapabilities(device_, &room, &sentinel);
  // Even the variant with one capability writes nothing and reports 0 when offered no room.
  EXPECT_EQ(room, 0u);
  EXPECT_EQ(sentinel, -7);
}

TEST_P(Gralloc1Variants, FunctionsByDescriptor) {
  const std::set<int32_t> provided = {
      GRALLOC1_FUNCTION_GET_BACKING_STORE, GRALLOC1_FUNCTION_RETAIN, GRALLOC1_FUNCTION_RELEASE,
      GRALLOC1_FUNCTION_LOCK, GRALLOC1_FUNCTION_UNLOCK};
  // Pins the five descriptors to their numbers, all inside the range the loop below covers.
  EXPECT_EQ(provided, (std::set<int32_t>{8, 15, 16, 18, 20}));
  for (int32_t d = -1; d <= 32; ++d) {
    // Each descriptor from -1 to 32 must map to a function exactly when it is in the set; for
    // example 17 must give null.
    EXPECT_EQ(device_->getFunction(device_, d) != nullptr, provided.count(d) == 1) << d;
  }
}

// The caller's handle: a clone under release-imply-delete, which the last
// release frees; the original otherwise.
TEST_P(Gralloc1Variants, RoundTripReachesTheMemory) {
  Buffer b = allocate(kSize);
  ASSERT_TRUE(b);
  // Under release-imply-delete the device frees the handle on the last release, so it gets a clone
  // while b stays owned by the Buffer.
  native_handle_t* h = GetParam().releaseDeletes ? native_handle_clone(b.get()) : b.get();
  ASSERT_NE(h, nullptr);
  // The descriptor is saved now because the handle may be freed by the release below.
  const int fd = h->data[0];
  ASSERT_EQ(retain(h), GRALLOC1_ERROR_NONE);
  expectLive(1, 1, 0, 1);
  void* addr = nullptr;
  ASSERT_EQ(lock(h, &addr), GRALLOC1_ERROR_NONE);
  ASSERT_NE(addr, nullptr);
  expectLive(1, 1, 1, 1);
  std::string pattern;
  for (int i = 0; i < kSize; ++i) pattern += static_cast<char>('a' + i % 26);
  memcpy(addr, pattern.data(), kSize);
  EXPECT_EQ(unlock(h), GRALLOC1_ERROR_NONE);
  EXPECT_EQ(release(h), GRALLOC1_ERROR_NONE);
  expectLive(1, 0, 0, 0);
  // The check reads through b's descriptor, which stays open in both variants since only h can be
  // freed.
  EXPECT_EQ(contents(b.get(), kSize), pattern);
  // The descriptor is closed only when the device deleted the clone.
  EXPECT_EQ(isOpen(fd), !GetParam().releaseDeletes) << "the handle's descriptor after release";
}

// References count: only the last release ends the import (and deletes).
TEST_P(Gralloc1Variants, LastReleaseEndsTheImport) {
  Buffer b = allocate(kSize);
  native_handle_t* clone = native_handle_clone(b.get());
  ASSERT_NE(clone, nullptr);
  const int fd = clone->data[0];
  ASSERT_EQ(retain(clone), GRALLOC1_ERROR_NONE);
  ASSERT_EQ(retain(clone), GRALLOC1_ERROR_NONE);
  // Two references count two buffers but share one mapping, made on the first retain.
  expectLive(1, 2, 0, 1);
  ASSERT_EQ(release(clone), GRALLOC1_ERROR_NONE);
  // The first release is not the last, so nothing is deleted in either variant.
  EXPECT_TRUE(isOpen(fd));
  void* addr = nullptr;
  ASSERT_EQ(lock(clone, &addr), GRALLOC1_ERROR_NONE) << "still retained";
  ASSERT_EQ(unlock(clone), GRALLOC1_ERROR_NONE);
  ASSERT_EQ(release(clone), GRALLOC1_ERROR_NONE);
  expectLive(1, 0, 0, 0);
  if (GetParam().releaseDeletes) {
    EXPECT_FALSE(isOpen(fd));
  } else {
    EXPECT_TRUE(isOpen(fd));
    // The plain variant never frees what it is given, so the test frees the clone itself.
    gralloc_standin_free(clone);
  }
}

TEST_P(Gralloc1Variants, LockRegionsUsagesAndFence) {
  Buffer b = allocate(kSize);
  ASSERT_EQ(retain(b.get()), GRALLOC1_ERROR_NONE);
  struct Case {
    gralloc1_rect_t region;
    uint64_t producer, consumer;
    int32_t expected;
  } cases[] = {
      {kWhole, 0, kRead, GRALLOC1_ERROR_NONE},
      {kWhole, GRALLOC1_PRODUCER_USAGE_CPU_WRITE, 0, GRALLOC1_ERROR_NONE},
      {kWhole, 0, GRALLOC1_CONSUMER_USAGE_CPU_READ, GRALLOC1_ERROR_NONE},
      {{0, 0, 0, 0}, kWrite, 0, GRALLOC1_ERROR_NONE},  // the whole buffer
      {{4, 0, kSize - 4, 1}, kWrite, 0, GRALLOC1_ERROR_NONE},
      {kWhole, 0, 0, GRALLOC1_ERROR_BAD_VALUE},
      {kWhole, 1u << 8, 1u << 8, GRALLOC1_ERROR_BAD_VALUE},
      {{0, 0, kSize + 1, 1}, kWrite, 0, GRALLOC1_ERROR_BAD_VALUE},
      {{1, 0, kSize, 1}, kWrite, 0, GRALLOC1_ERROR_BAD_VALUE},
      {{0, 0, kSize, 2}, kWrite, 0, GRALLOC1_ERROR_BAD_VALUE},
      {{-1, 0, 4, 1}, kWrite, 0, GRALLOC1_ERROR_BAD_VALUE},
      {{0, -1, 4, 1}, kWrite, 0, GRALLOC1_ERROR_BAD_VALUE},
  };
  // Worked bounds: left 4 with width 44 ends at 48 and fits; left 1 with width 48 ends at 49 and
  // is refused; negative left or top is refused; 1u << 8 has no bit in common with kWrite 0x60 or
  // kRead 0x6, so neither side asks for CPU access.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "region " << c.region.left << "," << c.region.top << " "
                                    << c.region.width << "x" << c.region.height << " usage "
                                    << c.producer << "/" << c.consumer);
    // The acquire fence passes to the device whatever the answer.
    int fence[2];
    ASSERT_EQ(pipe(fence), 0);
    // Only the read end is handed over as the fence, so no other copy of it stays open in the
    // test.
    close(fence[1]);
    void* addr = nullptr;
    EXPECT_EQ(lock(b.get(), &addr, &c.region, c.producer, c.consumer, fence[0]), c.expected);
    // The fence descriptor must be closed after the call, on refusal as well as on success.
    EXPECT_FALSE(isOpen(fence[0])) << "acquire fence left open";
    if (c.expected == GRALLOC1_ERROR_NONE) {
      // Only accepted locks are given back, so each case leaves just the one reference.
      EXPECT_EQ(unlock(b.get()), GRALLOC1_ERROR_NONE);
    }
    expectLive(1, 1, 0, 1);
  }
  void* addr = nullptr;
  // Both refusals happen on a retained buffer, so only the missing pointer can be their cause.
  EXPECT_EQ(lock(b.get(), &addr, nullptr), GRALLOC1_ERROR_BAD_VALUE) << "no region";
  EXPECT_EQ(lock(b.get(), nullptr), GRALLOC1_ERROR_BAD_VALUE) << "no address";
  // Under release-imply-delete b is released but not freed by the device: the
  // device owns only what it frees on the last release, which is b here, so
  // take b back from the smart pointer first.
  native_handle_t* h = GetParam().releaseDeletes ? b.release() : b.get();
  EXPECT_EQ(release(h), GRALLOC1_ERROR_NONE);
  expectLive(1, 0, 0, 0);
}

TEST_P(Gralloc1Variants, BackingStoreNamesTheMemory) {
  Buffer a = allocate(kSize);
  Buffer other = allocate(kSize);
  Buffer clone(native_handle_clone(a.get()));
  ASSERT_TRUE(clone);
  // Another handle of the same memory through a duplicated descriptor.
  Buffer dupd(native_handle_create(1, 2));
  dupd->data[0] = dup(a->data[0]);
  dupd->data[1] = a->data[1];
  dupd->data[2] = a->data[2];
  gralloc1_backing_store_t sa = 0, sc = 0, sd = 0, so = 0;
  ASSERT_EQ(store(a.get(), &sa), GRALLOC1_ERROR_NONE);
  ASSERT_EQ(store(clone.get(), &sc), GRALLOC1_ERROR_NONE);
  ASSERT_EQ(store(dupd.get(), &sd), GRALLOC1_ERROR_NONE);
  ASSERT_EQ(store(other.get(), &so), GRALLOC1_ERROR_NONE);
  // The clone's and dupd's descriptors differ from a's, so equal values show the backing store
  // names the memory rather than the descriptor.
  EXPECT_EQ(sa, sc);
  EXPECT_EQ(sa, sd);
  EXPECT_NE(sa, so);
  // The same once retained.
  ASSERT_EQ(retain(a.get()), GRALLOC1_ERROR_NONE);
  gralloc1_backing_store_t again = 0;
  EXPECT_EQ(store(a.get(), &again), GRALLOC1_ERROR_NONE);
  EXPECT_EQ(again, sa);
  // A missing output pointer is refused even for a retained buffer.
  EXPECT_EQ(store(a.get(), nullptr), GRALLOC1_ERROR_BAD_VALUE);
  native_handle_t* h = GetParam().releaseDeletes ? a.release() : a.get();
  EXPECT_EQ(release(h), GRALLOC1_ERROR_NONE);
  for (const Malformed& m : malformedHandles()) {
    Buffer bad = m.make();
    gralloc1_backing_store_t s = 0;
    // No retain is needed to ask, and a malformed handle gives BAD_HANDLE.
    EXPECT_EQ(store(bad.get(), &s), GRALLOC1_ERROR_BAD_HANDLE) << m.name;
  }
  expectLive(1, 0, 0, 0);
}

TEST_P(Gralloc1Variants, RefusesHandlesNotItsBuffers) {
  for (const Malformed& m : malformedHandles()) {
    SCOPED_TRACE(m.name);
    Buffer h = m.make();
    // gralloc1 answers malformed handles with BAD_HANDLE where gralloc0's register gives -EINVAL.
    EXPECT_EQ(retain(h.get()), GRALLOC1_ERROR_BAD_HANDLE);
    expectLive(1, 0, 0, 0);
  }
}

enum class Op { Retain, Release, Lock, Unlock, LockClone };
struct Step {
  Op op;
  int32_t expected;
};
struct Script {
  const char* name;
  std::vector<Step> steps;
};

// Each script ends with the handle released by the device or never retained;
// the handle is a clone the script's end frees unless the device did.
TEST_P(Gralloc1Variants, RefusesCallsOutOfOrder) {
  constexpr int32_t kOk = GRALLOC1_ERROR_NONE, kHandle = GRALLOC1_ERROR_BAD_HANDLE,
                    kValue = GRALLOC1_ERROR_BAD_VALUE;
  // An unknown handle gives BAD_HANDLE; a retained handle in the wrong state, such as not locked
  // or still locked, gives BAD_VALUE.
  const Script scripts[] = {
      {"ReleaseUnknown", {{Op::Release, kHandle}}},
      {"LockNotRetained", {{Op::Lock, kHandle}}},
      {"UnlockNotRetained", {{Op::Unlock, kHandle}}},
      {"UnlockNotLocked", {{Op::Retain, kOk}, {Op::Unlock, kValue}, {Op::Release, kOk}}},
      {"DoubleUnlock",
       {{Op::Retain, kOk}, {Op::Lock, kOk}, {Op::Unlock, kOk}, {Op::Unlock, kValue},
        {Op::Release, kOk}}},
      {"ReleaseWhileLocked",
       {{Op::Retain, kOk}, {Op::Lock, kOk}, {Op::Release, kValue}, {Op::Unlock, kOk},
        {Op::Release, kOk}}},
      {"CloneOfRetained", {{Op::Retain, kOk}, {Op::LockClone, kHandle}, {Op::Release, kOk}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    Buffer b = allocate(kSize);
    // Never retained, so LockClone meets a handle the device does not know.
    Buffer other(native_handle_clone(b.get()));
    // A raw pointer, since under release-imply-delete the device may free it.
    native_handle_t* h = native_handle_clone(b.get());
    bool released = false;
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      void* addr = nullptr;
      int32_t rc = 0;
      switch (step.op) {
        case Op::Retain: rc = retain(h); break;
        // Only an accepted release counts; ReleaseWhileLocked's refused release leaves the flag as
        // it was.
        case Op::Release: rc = release(h); released = released || rc == kOk; break;
        case Op::Lock: rc = lock(h, &addr); break;
        case Op::LockClone: rc = lock(other.get(), &addr); break;
        case Op::Unlock: rc = unlock(h); break;
      }
      EXPECT_EQ(rc, step.expected) << "step " << i;
    }
    // For example ReleaseUnknown never releases, so h is freed here in both variants.
    if (!(released && GetParam().releaseDeletes)) gralloc_standin_free(h);
    expectLive(1, 0, 0, 0);
  }
}

TEST_P(Gralloc1Variants, InjectedFailures) {
  struct Case {
    const char* operation;
    int32_t error;
    bool retained, locked;  // state the failing call meets
  } cases[] = {
      {"retain", GRALLOC1_ERROR_NO_RESOURCES, false, false},
      {"release", GRALLOC1_ERROR_UNDEFINED, true, false},
      {"lock", GRALLOC1_ERROR_NO_RESOURCES, true, false},
      {"unlock", GRALLOC1_ERROR_UNDEFINED, true, true},
      {"getBackingStore", GRALLOC1_ERROR_UNSUPPORTED, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    Buffer b = allocate(kSize);
    // Retained twice, so that no release here is the last one.
    void* addr = nullptr;
    if (c.retained) {
      ASSERT_EQ(retain(b.get()), GRALLOC1_ERROR_NONE);
      ASSERT_EQ(retain(b.get()), GRALLOC1_ERROR_NONE);
    }
    if (c.locked) {
      ASSERT_EQ(lock(b.get(), &addr), GRALLOC1_ERROR_NONE);
    }
    // Two references share one mapping, so mappings are 1 whenever any are held.
    const int held = c.retained ? 2 : 0, locks = c.locked ? 1 : 0;
    ASSERT_EQ(gralloc_standin_fail_next(c.operation, c.error), 0);
    auto call = [&] {
      const std::string op = c.operation;
      gralloc1_backing_store_t s;
      if (op == "retain") return retain(b.get());
      if (op == "release") return release(b.get());
      if (op == "lock") return lock(b.get(), &addr);
      if (op == "unlock") return unlock(b.get());
      // store is reached without a retain; that case starts with nothing held.
      return store(b.get(), &s);
    };
    EXPECT_EQ(call(), c.error);
    expectLive(1, held, locks, held ? 1 : 0);
    EXPECT_EQ(call(), GRALLOC1_ERROR_NONE) << "the failure is taken once";
    // Down to one reference, then the last release under the handle's owner.
    unlockAll(b.get());
    // Counts after the second call: 1 for retain, release, lock and unlock, so only the last
    // release is left; 0 for getBackingStore, whose buffer the Buffer frees.
    gralloc_standin_counts_t now = live();
    // Starting at 1 stops one release short, leaving the last one to be done under the right
    // owner.
    for (int i = 1; i < now.buffers; ++i) ASSERT_EQ(release(b.get()), GRALLOC1_ERROR_NONE);
    if (now.buffers > 0) {
      native_handle_t* h = GetParam().releaseDeletes ? b.release() : b.get();
      EXPECT_EQ(release(h), GRALLOC1_ERROR_NONE);
    }
    expectLive(1, 0, 0, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, Gralloc1Variants, ::testing::ValuesIn(kVariants),
                         [](const auto& info) {
                           return std::string(info.param.releaseDeletes ? "ReleaseDeletes"
                                                                        : "Plain");
                         });

// Uses the plain fixture, so no device is open at the start and counts begin at zero.
TEST_F(Gralloc1, OpensOnlyItsDevice) {
  module_ = load(GRALLOC_STANDIN_GRALLOC1_MODULE);
  ASSERT_NE(module_, nullptr);
  hw_device_t* dev = nullptr;
  // The gralloc1 module refuses to open a gpu0 device.
  EXPECT_EQ(module_->methods->open(module_, "gpu0", &dev), -EINVAL);
  ASSERT_EQ(gralloc_standin_fail_next("open", -ENODEV), 0);
  EXPECT_EQ(gralloc1_open(module_, &device_), -ENODEV);
  // device_ stays null after the failed open, so TearDown skips the close.
  EXPECT_EQ(device_, nullptr);
  expectLive(0, 0, 0, 0);
  ASSERT_EQ(gralloc1_open(module_, &device_), 0);
  // The device opened here is closed by TearDown.
  expectLive(1, 0, 0, 0);
}

}  // namespace
}  // namespace kv::gralloc_test
