// Construction without the device, without the customisation library and
// without the shared memory, and the locks the methods take.
#include <cutils/native_handle.h>
#include <hidl/ServiceManagementTesting.h>

#include <atomic>
#include <filesystem>

#include "pq_fixture.h"

namespace pqtest {
namespace {

TEST_F(PQService, WithoutTheDeviceEveryDeviceMethodIsUnavailable) {
  // The worker writes this level back at start; a refused setPQIndex must not
  // change it.
  property_set("persist.vendor.sys.pq.shp.idx", "7");
  fetch();  // no display manager: the open fails
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] open device fail!!"));
  log_.clear();
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setColorRegion(1, 0, 0, 10, 10));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setPQIndex(1, 0, 0, 0, 0));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setDISPScenario(1, 0));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_COLOR, 1));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_OVER_DRIVE, 1));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQService] enableDisplayOverDrive(), open device fail!!"));
  EXPECT_GE(log_.count("[PQ_SERVICE] open device fail!!"), 4u);
  // No property is written by a refused setPQIndex.
  EXPECT_EQ("7", property("persist.vendor.sys.pq.shp.idx"));
  // setPQMode still records and persists the mode.
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setPQMode(1, 0));
  EXPECT_EQ("1\n", property("persist.vendor.sys.pq.picmode"));
  // What needs no device answers.
  pq_->getFeatureSwitch(PQFeatureID::DYNAMIC_SHARPNESS, [](Result r, uint32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(1u, v);
  });
}

TEST_F(PQService, StartsInThePersistedPictureMode) {
  property_set("persist.vendor.sys.pq.picmode", "1");
  startService();
  ASSERT_TRUE(waitForLog("[PQ_SERVICE] threadLoop config User_Def PQ... end"));
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] PQService constructor end"));
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] PQService is ready to run."));
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] DISP PQ init start..."));
  // The shp level is read and written back in modes 0 and 1.
  EXPECT_EQ("2", property("persist.vendor.sys.pq.shp.idx"));
}

// A customisation library without its tables: every table falls back, the
// colour index table is not sent, frames still run.
TEST_F(PQService, ACustomisationLibraryWithoutItsTablesFallsBack) {
  std::string installed = handset_->hostPath("/vendor/" KV_LIBDIR "/libpqcustom.so");
  std::filesystem::copy_file(KV_PQCUSTOM_NOSYMBOLS, installed, std::filesystem::copy_options::overwrite_existing);
  startService();
  ASSERT_TRUE(waitForLog("[PQ_SERVICE] pqindex is not found in libpqcustom.so"));
  for (const char* line : {"[PQ_SERVICE] pqparam_mapping is not found in libpqcustom.so\n",
                           "[PQ_SERVICE] pqparam_table is not found in libpqcustom.so\n",
                           "[PQ_SERVICE] pqindex is not found in libpqcustom.so\n",
                           "[PQ_SERVICE] cust_gamma is not found in libpqcustom.so\n"}) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, line)) << line;
  }
  EXPECT_EQ(0u, log_.count("DISP PQ init start"));
  EXPECT_FALSE(display_->state().haveColorIndex);
  // The built-in table answers; the colour index table is all zero.
  pq_->getColorIndex(4, 0, [](Result r, const dispPQIndexParams& p) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(3u, p.shpGain);  // built-in entry 1
  });
  DISPLAY_COLOR_REG_T regs = display_->state().colorRegisters;
  EXPECT_EQ(0u, regs.GLOBAL_SAT);
  // The all-zero coefficient table is replaced by the identity.
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_CCORR_COEF, 1, 20s));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "ccorr coef all zero, prot on"));
  EXPECT_EQ(1024u, display_->state().ccorr.coef[1][1]);
}

TEST_F(PQService, UserModeAtStartLogsItsScaledParameters) {
  property_set("persist.vendor.sys.pq.picmode", "2");
  property_set("persist.vendor.sys.pq.gsatidx", "5");
  startService();
  ASSERT_TRUE(waitForLog("[PQ_SERVICE] --Init_PQ_Userdef, gsat["));
  // 5 * 80 / 100 with the built-in ratio, even though the library maps another.
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] --Init_PQ_Userdef, gsat[4]"));
}

// The worker ends when the shared memory cannot be had; the object must stay
// alive for its creator and keep answering.
TEST_F(PQService, WithoutSharedMemoryTheWorkerEndsAndMethodsStillAnswer) {
  android::hardware::testing::setServiceHidden("android.hidl.allocator@1.0::IAllocator", true);
  startDisplay();
  fetch();
  ASSERT_TRUE(waitForLog("[PQ_SERVICE] failed to get IAllocator HW service"));
  // Give the ended thread time to drop its reference.
  std::this_thread::sleep_for(100ms);
  pq_->getAshmem([](Result r, const android::hardware::hidl_memory& m) {
    EXPECT_EQ(Result::UNAVAILABLE, r);
    EXPECT_EQ(nullptr, m.handle());
  });
  EXPECT_EQ(Result::ACCESS_FAILED, pq_->setTDSHPFlag(1));
  pq_->getTDSHPFlag([](Result r, int32_t v) {
    EXPECT_EQ(Result::ACCESS_FAILED, r);
    EXPECT_EQ(0, v);
  });
  EXPECT_EQ(Result::INVALID_ARGUMENTS, pq_->setExternalPanelNits(5));
  pq_->getExternalPanelNits([](Result r, uint32_t v) {
    EXPECT_EQ(Result::ACCESS_FAILED, r);
    EXPECT_EQ(0u, v);
  });
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setFeatureSwitch(PQFeatureID::SHARPNESS, 1));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "[PQ_SERVICE] enableSharpness : m_AshmemProxy->setTuningField() failed\n"));
  // Device methods still work; no frame is computed any more.
  EXPECT_EQ(Result::OK, pq_->setColorRegion(1, 0, 0, 5, 5));
  EXPECT_EQ(Result::OK, pq_->setPQMode(1, 0));
  EXPECT_EQ(0u, display_->count(DISP_IOCTL_SET_COLOR_REG));
  android::hardware::testing::setServiceHidden("android.hidl.allocator@1.0::IAllocator", false);
}

TEST_F(PQService, GammaIndexGetterTakesTheLockOnce) {
  startService();
  property_set("persist.vendor.sys.pq.gamma.index", "11");
  std::atomic<bool> answered{false};
  std::thread t([&] {
    pq_->getGammaIndex([&](Result r, int32_t index) {
      EXPECT_EQ(Result::OK, r);
      EXPECT_EQ(11, index);
    });
    answered = true;
  });
  auto until = std::chrono::steady_clock::now() + 10s;
  while (!answered && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(answered) << "getGammaIndex deadlocked on the service lock";
  t.join();
  property_set("persist.vendor.sys.pq.gamma.index", "-4");
  pq_->getGammaIndex([](Result, int32_t index) { EXPECT_EQ(7, index); });
}

TEST_F(PQService, GammaIndexIsRangeCheckedAndProgrammed) {
  startService();
  uint64_t writes = display_->count(DISP_IOCTL_SET_GAMMA_TABLE);
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setGammaIndex(15, 0));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setGammaIndex(-1, 0));
  EXPECT_EQ("", property("persist.vendor.sys.pq.gamma.index"));
  EXPECT_EQ(writes, display_->count(DISP_IOCTL_SET_GAMMA_TABLE));
  EXPECT_EQ(Result::OK, pq_->setGammaIndex(3, 0));
  EXPECT_EQ("3", property("persist.vendor.sys.pq.gamma.index"));
  EXPECT_EQ(writes + 1, display_->count(DISP_IOCTL_SET_GAMMA_TABLE));
  EXPECT_TRUE(display_->state().haveGamma);
}

}  // namespace
}  // namespace pqtest

namespace pqtest {
namespace {

TEST_F(PQService, DebugChecksItsHandleAndReplies) {
  startService();
  using android::hardware::hidl_handle;
  using android::hardware::hidl_string;
  using android::hardware::hidl_vec;
  pq_->debug(hidl_handle(), hidl_vec<hidl_string>());
  EXPECT_EQ(1u, log_.count("bad handle:"));
  native_handle_t* two = native_handle_create(2, 0);
  two->data[0] = two->data[1] = -1;
  pq_->debug(hidl_handle(two), hidl_vec<hidl_string>());
  EXPECT_EQ(1u, log_.count(" numFds:2"));
  native_handle_t* negative = native_handle_create(1, 0);
  negative->data[0] = -1;
  pq_->debug(hidl_handle(negative), hidl_vec<hidl_string>());
  EXPECT_EQ(1u, log_.count("numFds:1 fd:-1 < 0"));

  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  native_handle_t* one = native_handle_create(1, 0);
  one->data[0] = pipeFds[1];
  hidl_vec<hidl_string> options;
  options.resize(1);
  options[0] = "--query_ur";
  pq_->debug(hidl_handle(one), options);
  close(pipeFds[1]);
  char reply[256] = {};
  ASSERT_GT(read(pipeFds[0], reply, sizeof reply - 1), 0);
  close(pipeFds[0]);
  EXPECT_STREQ("UR is supported: no\n\n", reply);
  EXPECT_EQ(1u, log_.count("[PQ_SERVICE] PQ interface debug function"));
  native_handle_delete(one);
  native_handle_delete(negative);
  native_handle_delete(two);
}

}  // namespace
}  // namespace pqtest
