// The stand-in's test helpers: its buffers, the failure arming, and the ways
// a test chooses the module hw_get_module("gralloc") finds.
#include <cutils/properties.h>
#include <errno.h>
#include <hardware/gralloc.h>
#include <hardware/gralloc1.h>
#include <limits.h>
#include <sys/stat.h>

#include <string>

#include "gralloc_fixture.h"

// C linkage because the function is defined in a C unit. It takes a loaded module, and the test
// expects 0 from it for the gralloc1 module.
extern "C" int kv_gralloc_open_both_c(const struct hw_module_t* module);

namespace kv::gralloc_test {
namespace {

using GrallocStandin = GrallocTest;

// For each size, the handle carries one fd and two ints: data[0] is the fd, data[1] the magic,
// data[2] the size as an int. fstat must show exactly that size, and the contents must read as
// zeros. 65536 + 3 is a size that is no multiple of 4096.
TEST_F(GrallocStandin, AllocateDescribesAZeroedRegion) {
  for (size_t size : {size_t{1}, size_t{100}, size_t{4096}, size_t{65536 + 3}}) {
    SCOPED_TRACE(size);
    Buffer b = allocate(size);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->version, static_cast<int>(sizeof(native_handle_t)));
    ASSERT_EQ(b->numFds, 1);
    ASSERT_EQ(b->numInts, 2);
    EXPECT_EQ(b->data[1], GRALLOC_STANDIN_MAGIC);
    EXPECT_EQ(b->data[2], static_cast<int>(size));
    struct stat st;
    ASSERT_EQ(fstat(b->data[0], &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), size);
    EXPECT_EQ(contents(b.get(), size), std::string(size, '\0'));
  }
  // errno is reset first so a stale EINVAL cannot pass. Zero is refused, and so is INT_MAX + 1,
  // the first size that data[2], an int, cannot hold. Both return nullptr with errno EINVAL.
  for (size_t size : {size_t{0}, static_cast<size_t>(INT_MAX) + 1}) {
    errno = 0;
    EXPECT_EQ(gralloc_standin_allocate(size), nullptr) << size;
    EXPECT_EQ(errno, EINVAL) << size;
  }
  // Freeing nullptr must return without crashing.
  gralloc_standin_free(nullptr);
}

// Each listed operation name arms with 0. Names are case-sensitive ("Lock" is refused), "alloc" is
// not one of them, and a null name or a zero error code also gives -EINVAL. Clearing between the
// two halves drops the armed failures before the refused calls.
TEST_F(GrallocStandin, FailNextNamesKnownOperations) {
  for (const char* op : {"open", "register", "unregister", "retain", "release", "lock", "unlock",
                         "getBackingStore"}) {
    EXPECT_EQ(gralloc_standin_fail_next(op, -EIO), 0) << op;
  }
  gralloc_standin_clear_failures();
  EXPECT_EQ(gralloc_standin_fail_next("alloc", -EIO), -EINVAL);
  EXPECT_EQ(gralloc_standin_fail_next("Lock", -EIO), -EINVAL);
  EXPECT_EQ(gralloc_standin_fail_next(nullptr, -EIO), -EINVAL);
  EXPECT_EQ(gralloc_standin_fail_next("lock", 0), -EINVAL);
}

// A cleared failure is not taken.
TEST_F(GrallocStandin, ClearedFailureIsNotTaken) {
  const hw_module_t* module = load(GRALLOC_STANDIN_GRALLOC1_MODULE);
  ASSERT_NE(module, nullptr);
  // The failure is armed and then cleared, so the open must succeed. expectLive(0, 0, 0, 0) after
  // close requires all of the fixture's live counts to be zero.
  ASSERT_EQ(gralloc_standin_fail_next("open", -ENODEV), 0);
  gralloc_standin_clear_failures();
  gralloc1_device_t* device = nullptr;
  ASSERT_EQ(gralloc1_open(module, &device), 0);
  EXPECT_EQ(gralloc1_close(device), 0);
  expectLive(0, 0, 0, 0);
}

// Choosing the module by property from the build's folder of variants.
TEST_F(GrallocStandin, ChosenByPropertyFromTheModuleFolder) {
  struct Case {
    const char* variant;
    uint16_t version;
    const char* name;
  } cases[] = {
      {"v0", GRALLOC_MODULE_API_VERSION_0_3, "kv2104 gralloc stand-in (gralloc0)"},
      {"v1", GRALLOC_MODULE_API_VERSION_1_0, "kv2104 gralloc stand-in (gralloc1)"},
      {"v1rid", GRALLOC_MODULE_API_VERSION_1_0,
       "kv2104 gralloc stand-in (gralloc1, release deletes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // KV_HW_PATH points the lookup at the build's folder of variants, and ro.hardware.gralloc
    // names the variant. v0 must report API version 0_3; v1 and v1rid both report 1_0, so only the
    // name tells those two apart.
    SetUp();  // a fresh handset: "ro." properties are set once per boot
    setenv("KV_HW_PATH", GRALLOC_STANDIN_MODULE_DIR, 1);
    ASSERT_EQ(property_set("ro.hardware.gralloc", c.variant), 0);
    const hw_module_t* module = nullptr;
    ASSERT_EQ(hw_get_module(GRALLOC_HARDWARE_MODULE_ID, &module), 0);
    EXPECT_EQ(module->module_api_version, c.version);
    EXPECT_STREQ(module->name, c.name);
  }
}

TEST_F(GrallocStandin, NoneUnlessInstalled) {
  const hw_module_t* module = nullptr;
  // Before any install, lookup gives -ENOENT. Install puts the module at the vendor hw path for
  // this pointer size: lib64 for 8-byte pointers, lib otherwise.
  EXPECT_EQ(hw_get_module(GRALLOC_HARDWARE_MODULE_ID, &module), -ENOENT);
  ASSERT_EQ(gralloc_standin_install(GRALLOC_STANDIN_GRALLOC0_MODULE), 0);
  struct stat st;
  EXPECT_EQ(stat(handset_->hostPath(sizeof(void*) == 8 ? "/vendor/lib64/hw/gralloc.default.so"
                                                       : "/vendor/lib/hw/gralloc.default.so")
                     .c_str(),
                 &st),
            0);
  // install(nullptr) removes the module and returns 0 even when nothing is installed. After
  // removal, or after installing a path that does not exist, lookup again gives -ENOENT.
  EXPECT_EQ(gralloc_standin_install(nullptr), 0);
  EXPECT_EQ(gralloc_standin_install(nullptr), 0) << "removing nothing";
  EXPECT_EQ(hw_get_module(GRALLOC_HARDWARE_MODULE_ID, &module), -ENOENT);
  EXPECT_EQ(gralloc_standin_install("/nonexistent/gralloc.so"), -ENOENT);
  EXPECT_EQ(hw_get_module(GRALLOC_HARDWARE_MODULE_ID, &module), -ENOENT);

  // The value is copied into a std::string before unsetenv, because the string getenv returns may
  // be overwritten by later environment calls. Without KV_ROOT, install returns -EINVAL, and the
  // old root is restored for later code.
  const char* root = getenv("KV_ROOT");
  const std::string saved = root ? root : "";
  unsetenv("KV_ROOT");
  EXPECT_EQ(gralloc_standin_install(GRALLOC_STANDIN_GRALLOC0_MODULE), -EINVAL);
  if (root) setenv("KV_ROOT", saved.c_str(), 1);
}

// Installing over a loaded module leaves the loaded one working; the process
// keeps finding it under that name.
TEST_F(GrallocStandin, InstallOverALoadedModule) {
  // gralloc0 is loaded first, then gralloc1 is installed under the same file name. The loaded
  // module must still register and unregister a buffer, and a second hw_get_module must return the
  // already loaded module, not the new file.
  const auto* g0 = reinterpret_cast<const gralloc_module_t*>(load(GRALLOC_STANDIN_GRALLOC0_MODULE));
  ASSERT_NE(g0, nullptr);
  ASSERT_EQ(gralloc_standin_install(GRALLOC_STANDIN_GRALLOC1_MODULE), 0);
  Buffer b = allocate(32);
  EXPECT_EQ(g0->registerBuffer(g0, b.get()), 0);
  EXPECT_EQ(g0->unregisterBuffer(g0, b.get()), 0);
  const hw_module_t* again = nullptr;
  ASSERT_EQ(hw_get_module(GRALLOC_HARDWARE_MODULE_ID, &again), 0);
  EXPECT_EQ(again, &g0->common);
  expectLive(0, 0, 0, 0);
}

// The headers' inline helpers as C code calls them.
TEST_F(GrallocStandin, InlineOpenersFromC) {
  // After the C helper runs, expectLive(0, 0, 0, 0) requires the live counts to be back at zero.
  const hw_module_t* module = load(GRALLOC_STANDIN_GRALLOC1_MODULE);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(kv_gralloc_open_both_c(module), 0);
  expectLive(0, 0, 0, 0);
}

}  // namespace
}  // namespace kv::gralloc_test
