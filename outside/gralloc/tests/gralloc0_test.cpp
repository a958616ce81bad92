// The gralloc0 stand-in through hw_get_module: the module record, the
// register/lock/unlock round trip over the buffer's memory, what it refuses,
// injected failures and its gpu0 device; nothing stays live.
#include <errno.h>
#include <hardware/gralloc.h>

#include <cstring>
#include <string>
#include <vector>

#include "gralloc_fixture.h"

namespace kv::gralloc_test {
namespace {

// Bounds the give-back loops, so that a module that never refuses cannot hang a test.
constexpr int kDrainLimit = 8;
// Every buffer here is one row of 64 bytes, so the region (0, 0, kSize, 1) covers it all: 0 + 64
// <= 64 and 0 + 1 <= 1.
constexpr int kSize = 64;
constexpr int kWrite = GRALLOC_USAGE_SW_WRITE_OFTEN;

class Gralloc0 : public GrallocTest {
 protected:
  void SetUp() override {
    GrallocTest::SetUp();
    // The gralloc0 record begins with its common hw_module_t, which ModuleRecord reads, so the
    // pointer that load returns is viewed as the larger record.
    module_ = reinterpret_cast<const gralloc_module_t*>(load(GRALLOC_STANDIN_GRALLOC0_MODULE));
    ASSERT_NE(module_, nullptr);
  }
  int reg(buffer_handle_t h) { return module_->registerBuffer(module_, h); }
  int unreg(buffer_handle_t h) { return module_->unregisterBuffer(module_, h); }
  int lock(buffer_handle_t h, int usage, int l, int t, int w, int hgt, void** addr) {
    return module_->lock(module_, h, usage, l, t, w, hgt, addr);
  }
  // Locks the whole one-row buffer for writing, which is the lock most scripts and cases need.
  int lockAll(buffer_handle_t h, void** addr) { return lock(h, kWrite, 0, 0, kSize, 1, addr); }
  int unlock(buffer_handle_t h) { return module_->unlock(module_, h); }
  // Gives back every lock and registration of the handle.
  void drain(buffer_handle_t h) {
    // Locks go first because an unregister while locked is refused with -EBUSY (see
    // UnregisterWhileLocked), so unregistering first would stop the second loop at once.
    for (int i = 0; i < kDrainLimit && unlock(h) == 0; ++i) {
    }
    // Unregisters until the module refuses, which gives back any extra registrations of the
    // handle.
    for (int i = 0; i < kDrainLimit && unreg(h) == 0; ++i) {
    }
  }

  // Points at the loaded module record and is never freed by the fixture.
  const gralloc_module_t* module_ = nullptr;
};

TEST_F(Gralloc0, ModuleRecord) {
  EXPECT_EQ(module_->common.tag, HARDWARE_MODULE_TAG);
  EXPECT_EQ(module_->common.module_api_version, GRALLOC_MODULE_API_VERSION_0_3);
  // Pins version 0.3 to its number, so the check does not rest on the header's macro alone.
  EXPECT_EQ(module_->common.module_api_version, 0x0003);
  EXPECT_STREQ(module_->common.id, GRALLOC_HARDWARE_MODULE_ID);
  EXPECT_NE(std::string(module_->common.name).find("gralloc0"), std::string::npos);
  EXPECT_NE(module_->registerBuffer, nullptr);
  EXPECT_NE(module_->unregisterBuffer, nullptr);
  EXPECT_NE(module_->lock, nullptr);
  EXPECT_NE(module_->unlock, nullptr);
  EXPECT_EQ(module_->lock_ycbcr, nullptr);
  EXPECT_EQ(module_->validateBufferSize, nullptr);
}

TEST_F(Gralloc0, RoundTripReachesTheMemory) {
  Buffer b = allocate(kSize);
  ASSERT_TRUE(b);
  ASSERT_EQ(reg(b.get()), 0);
  // The arguments are devices, buffers, locks and mappings; registering maps the buffer once, and
  // no device is opened in this test.
  expectLive(0, 1, 0, 1);
  void* addr = nullptr;
  ASSERT_EQ(lockAll(b.get(), &addr), 0);
  ASSERT_NE(addr, nullptr);
  expectLive(0, 1, 1, 1);
  std::string pattern;
  // Cycles A to Z, so the 64 bytes are A..Z, A..Z, then A..L.
  for (int i = 0; i < kSize; ++i) pattern += static_cast<char>('A' + i % 26);
  memcpy(addr, pattern.data(), kSize);
  EXPECT_EQ(unlock(b.get()), 0);
  EXPECT_EQ(unreg(b.get()), 0);
  // The last unregister drops the buffer's only reference and unmaps it.
  expectLive(0, 0, 0, 0);
  // contents reads through the descriptor after the unmap, so a match shows the writes reached the
  // shared memory and not a private copy.
  EXPECT_EQ(contents(b.get(), kSize), pattern);
}

// Readers lock too; the address is the buffer's start whatever the region.
TEST_F(Gralloc0, LockRegionsAndUsages) {
  Buffer b = allocate(kSize);
  ASSERT_EQ(reg(b.get()), 0);
  void* whole = nullptr;
  // The whole-buffer address is kept to compare every accepted lock against.
  ASSERT_EQ(lockAll(b.get(), &whole), 0);
  ASSERT_EQ(unlock(b.get()), 0);
  struct Case {
    int usage, l, t, w, h;
    int expected;
  } cases[] = {
      {GRALLOC_USAGE_SW_READ_OFTEN, 0, 0, kSize, 1, 0},
      {GRALLOC_USAGE_SW_READ_RARELY, 0, 0, 1, 1, 0},
      {GRALLOC_USAGE_SW_WRITE_RARELY, 8, 0, kSize - 8, 1, 0},
      {kWrite, 0, 0, 0, 0, 0},
      {0x100, 0, 0, kSize, 1, -EINVAL},  // no CPU access
      {0, 0, 0, kSize, 1, -EINVAL},
      {kWrite, 0, 0, kSize + 1, 1, -EINVAL},
      {kWrite, 1, 0, kSize, 1, -EINVAL},
      {kWrite, -1, 0, 4, 1, -EINVAL},
      {kWrite, 0, 0, kSize, 2, -EINVAL},
      {kWrite, 0, 1, kSize, 1, -EINVAL},
      {kWrite, 0, 0, -1, 1, -EINVAL},
  };
  // Worked bounds: left 8 with width 56 ends at 64 and is accepted; left 1 with width 64 ends at
  // 65 and is refused; height 2, or top 1 with height 1, ends past row 1; the empty region 0x0
  // fits.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << c.usage << " rect " << c.l << "," << c.t
                                    << " " << c.w << "x" << c.h);
    void* addr = nullptr;
    // ASSERT stops at the first mismatch, so later cases never run against a buffer left locked by
    // an unexpected success.
    ASSERT_EQ(lock(b.get(), c.usage, c.l, c.t, c.w, c.h, &addr), c.expected);
    if (c.expected == 0) {
      // Holds even for left 8, since the lock returns the buffer's start and not the region's.
      EXPECT_EQ(addr, whole);
      EXPECT_EQ(unlock(b.get()), 0);
    }
    // A refused lock leaves no lock counted, and the one registration persists across cases.
    expectLive(0, 1, 0, 1);
  }
  EXPECT_EQ(unreg(b.get()), 0);
  expectLive(0, 0, 0, 0);
}

// Calls out of order, one script per case; each script ends with nothing held.
enum class Op { Register, Unregister, Lock, Unlock, LockClone };
// One call of a script and the result it must return.
struct Step {
  Op op;
  int expected;
};
struct Script {
  const char* name;
  std::vector<Step> steps;
};

TEST_F(Gralloc0, RefusesCallsOutOfOrder) {
  // In RegisteredTwiceUnregisteredTwice the first unregister succeeds while locked because it is
  // not the last reference; only the last one is refused while locked.
  const Script scripts[] = {
      {"UnregisterUnknown", {{Op::Unregister, -EINVAL}}},
      {"LockUnregistered", {{Op::Lock, -EINVAL}}},
      {"UnlockUnregistered", {{Op::Unlock, -EINVAL}}},
      {"UnlockNotLocked", {{Op::Register, 0}, {Op::Unlock, -EINVAL}, {Op::Unregister, 0}}},
      {"DoubleUnlock",
       {{Op::Register, 0}, {Op::Lock, 0}, {Op::Unlock, 0}, {Op::Unlock, -EINVAL},
        {Op::Unregister, 0}}},
      {"DoubleUnregister", {{Op::Register, 0}, {Op::Unregister, 0}, {Op::Unregister, -EINVAL}}},
      {"UnregisterWhileLocked",
       {{Op::Register, 0}, {Op::Lock, 0}, {Op::Unregister, -EBUSY}, {Op::Unlock, 0},
        {Op::Unregister, 0}}},
      {"RegisteredTwiceUnregisteredTwice",
       {{Op::Register, 0}, {Op::Register, 0}, {Op::Lock, 0}, {Op::Unregister, 0},
        {Op::Unlock, 0}, {Op::Unregister, 0}, {Op::Unregister, -EINVAL}}},
      {"LocksNest",
       {{Op::Register, 0}, {Op::Lock, 0}, {Op::Lock, 0}, {Op::Unlock, 0}, {Op::Unlock, 0},
        {Op::Unlock, -EINVAL}, {Op::Unregister, 0}}},
      // Registration is by handle: a clone of a registered handle is another one.
      {"CloneOfRegistered", {{Op::Register, 0}, {Op::LockClone, -EINVAL}, {Op::Unregister, 0}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    // A fresh buffer and clone per script keep one script's registrations from reaching the next.
    Buffer b = allocate(kSize);
    // The clone is a distinct handle over the same memory and is never registered, so LockClone
    // meets an unknown handle.
    Buffer clone(native_handle_clone(b.get()));
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      void* addr = nullptr;
      int rc = 0;
      switch (step.op) {
        case Op::Register: rc = reg(b.get()); break;
        case Op::Unregister: rc = unreg(b.get()); break;
        case Op::Lock: rc = lockAll(b.get(), &addr); break;
        case Op::LockClone: rc = lockAll(clone.get(), &addr); break;
        case Op::Unlock: rc = unlock(b.get()); break;
      }
      // EXPECT rather than ASSERT lets the later steps run, so the script still gives back what it
      // holds.
      EXPECT_EQ(rc, step.expected) << "step " << i;
    }
    // Any count left over means an earlier step changed state that it should have refused to
    // change.
    expectLive(0, 0, 0, 0);
  }
}

TEST_F(Gralloc0, RefusesHandlesNotItsBuffers) {
  for (const Malformed& m : malformedHandles()) {
    SCOPED_TRACE(m.name);
    Buffer h = m.make();
    // Every malformed handle, including the null one, is refused before anything is registered or
    // mapped.
    EXPECT_EQ(reg(h.get()), -EINVAL);
    expectLive(0, 0, 0, 0);
  }
}

// An armed failure is the next call's answer, changes nothing and is taken once.
TEST_F(Gralloc0, InjectedFailures) {
  struct Case {
    const char* operation;
    int error;
    bool registered, locked;  // state the failing call meets
  } cases[] = {
      {"register", -ENOMEM, false, false},
      {"unregister", -EIO, true, false},
      {"lock", -EBUSY, true, false},
      {"unlock", -EIO, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    Buffer b = allocate(kSize);
    void* addr = nullptr;
    if (c.registered) {
      ASSERT_EQ(reg(b.get()), 0);
    }
    if (c.locked) {
      ASSERT_EQ(lockAll(b.get(), &addr), 0);
    }
    // One registration means one mapping, so the expected buffer and mapping counts are both
    // `held`.
    const int held = c.registered ? 1 : 0, locks = c.locked ? 1 : 0;
    // The failure is armed by operation name and answers the next matching call.
    ASSERT_EQ(gralloc_standin_fail_next(c.operation, c.error), 0);
    // Any operation name not matched above falls through to unlock.
    auto call = [&] {
      std::string op = c.operation;
      if (op == "register") return reg(b.get());
      if (op == "unregister") return unreg(b.get());
      if (op == "lock") return lockAll(b.get(), &addr);
      return unlock(b.get());
    };
    EXPECT_EQ(call(), c.error);
    // For example the unlock case still shows one registration, one lock and one mapping after its
    // failed unlock.
    expectLive(0, held, locks, held);
    // The second call does the real work, such as a registration in the register case, which drain
    // then gives back.
    EXPECT_EQ(call(), 0) << "the failure is taken once";
    drain(b.get());
    expectLive(0, 0, 0, 0);
  }
}

TEST_F(Gralloc0, Gpu0Device) {
  alloc_device_t* dev = nullptr;
  // gralloc_open asks the module to open its gpu0 device.
  ASSERT_EQ(gralloc_open(&module_->common, &dev), 0);
  ASSERT_NE(dev, nullptr);
  expectLive(1, 0, 0, 0);
  EXPECT_EQ(dev->common.tag, HARDWARE_DEVICE_TAG);
  EXPECT_EQ(dev->common.module, &module_->common);
  buffer_handle_t handle = nullptr;
  int stride = 0;
  // The device does not allocate; buffers come only from gralloc_standin_allocate.
  EXPECT_EQ(dev->alloc(dev, kSize, 1, 0, kWrite, &handle, &stride), -ENOSYS);
  EXPECT_EQ(dev->free(dev, handle), -ENOSYS);
  // The text starts non-empty, so the check below sees that dump wrote an empty string into it.
  char text[8] = "x";
  dev->dump(dev, text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(gralloc_close(dev), 0);
  expectLive(0, 0, 0, 0);

  hw_device_t* other = nullptr;
  // Opening under the name "gralloc" is refused.
  EXPECT_EQ(module_->common.methods->open(&module_->common, "gralloc", &other), -EINVAL);
  ASSERT_EQ(gralloc_standin_fail_next("open", -ENODEV), 0);
  EXPECT_EQ(gralloc_open(&module_->common, &dev), -ENODEV);
  // The failed open leaves no device counted.
  expectLive(0, 0, 0, 0);
}

}  // namespace
}  // namespace kv::gralloc_test
