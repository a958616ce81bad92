// The interface methods that answer from the service's own state: argument
// checks, feature switches with their properties and tuning fields, and the
// methods that answer without touching the colour engine.
#include <android/hidl/memory/1.0/IMemory.h>
#include <gmock/gmock.h>

#include <sys/mman.h>
#include <sys/wait.h>

#include "pq_fixture.h"

namespace pqtest {
namespace {

// Each coordinate must lie in 0..0xFFFF and each end must not be below its start. A refusal logs
// its line and sends nothing, while an acceptance sends one split-window command.
TEST_F(PQService, ColorRegionIsCheckedUnsignedAndReachesTheDevice) {
  startService();
  struct Case {
    int32_t split, sx, sy, ex, ey;
    Result result;
    const char* message;  // the refusal's log line, or null
  } cases[] = {
      {1, 0, 0, 0xFFFF, 0xFFFF, Result::OK, nullptr},
      {1, 10, 0, 5, 0, Result::INVALID_ARGUMENTS, "[PQ_SERVICE] invalid parameter of end_x:[5], with start_x:[10]!!"},
      {1, -1, 0, 5, 5, Result::INVALID_ARGUMENTS, "[PQ_SERVICE] invalid parameter of start_x:[-1]!!"},
      {1, 0x10000, 0, 0x10000, 5, Result::INVALID_ARGUMENTS, "[PQ_SERVICE] invalid parameter of start_x:[65536]!!"},
      {1, 0, 0, 0x10000, 5, Result::INVALID_ARGUMENTS,
       "[PQ_SERVICE] invalid parameter of end_x:[65536], with start_x:[0]!!"},
      {1, 0, -2, 5, 5, Result::INVALID_ARGUMENTS, "[PQ_SERVICE] invalid parameter of start_y:[-2]!!"},
      {0, 0, 7, 5, 6, Result::INVALID_ARGUMENTS, "[PQ_SERVICE] invalid parameter of end_y:[6], with start_y:[7]!!"},
      {0, 0, 0, 0, -1, Result::INVALID_ARGUMENTS, "[PQ_SERVICE] invalid parameter of end_y:[-1], with start_y:[0]!!"},
      {-7, 3, 4, 3, 4, Result::OK, nullptr},  // splitEnable is not checked
  };
  // Overwritten by the first case, which is accepted, before any comparison is made.
  dispPQWinParams expected = {0, 0, 0, 0xFFFF, 0xFFFF};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " - " << c.ex << "," << c.ey);
    // Clearing first means contains can only match a line logged by this call.
    log_.clear();
    uint64_t before = display_->count(DISP_IOCTL_SET_SPLIT_WINDOW);
    EXPECT_EQ(c.result, pq_->setColorRegion(c.split, c.sx, c.sy, c.ex, c.ey));
    if (c.message) {
      EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.message));
      EXPECT_EQ(before, display_->count(DISP_IOCTL_SET_SPLIT_WINDOW));
    } else {
      // Updated only on acceptance, so each comparison checks that a refused call left the stored
      // window alone. For example, after {1,0,0,0xFFFF,0xFFFF} is accepted, refusing start_x 10
      // with end_x 5 still reads back that window.
      expected = {c.split, c.sx, c.sy, c.ex, c.ey};
      EXPECT_EQ(before + 1, display_->count(DISP_IOCTL_SET_SPLIT_WINDOW));
      DISP_PQ_WIN_PARAM w = display_->state().window;
      EXPECT_EQ(c.split, w.split_en);
      EXPECT_EQ(c.ex, w.end_x);
    }
    dispPQWinParams got{};
    pq_->getColorRegion([&](Result r, const dispPQWinParams& p) {
      EXPECT_EQ(Result::OK, r);
      got = p;
    });
    EXPECT_EQ(0, memcmp(&expected, &got, sizeof got)) << "the stored window is the last accepted one";
  }
}

// For each accepted switch, the value is written as decimal plus newline to the property and also
// to one global tuning field. For example, id 4 with 7 gives "7\n" in
// persist.vendor.sys.pq.adl.idx and 7 in field 5. Ids 6, 12 and -1 are refused with neither
// written.
TEST_F(PQService, FeatureSwitchesStoreTheirPropertiesAndTuningFields) {
  startService();
  // The tuning fields live in the shared memory block, which has to exist before tuningField can
  // read them.
  ASSERT_TRUE(waitForAshmem());
  struct Case {
    int id;
    uint32_t value;
    Result result;
    const char* property;  // written "%d\n", or null
    int field;             // global tuning field written, or -1
  } cases[] = {
      {3, 1, Result::OK, "vendor.debug.pq.shp.en", 2},
      {4, 7, Result::OK, "persist.vendor.sys.pq.adl.idx", 5},
      {5, 0, Result::OK, "vendor.debug.pq.dshp.en", 3},
      {9, 3, Result::OK, "persist.vendor.sys.pq.iso.shp.en", 6},
      {10, 1, Result::OK, "persist.vendor.sys.pq.ultrares.en", 7},
      {11, 0, Result::OK, "persist.vendor.sys.pq.hdr.en", 9},
      {6, 1, Result::INVALID_ARGUMENTS, nullptr, -1},
      {12, 1, Result::INVALID_ARGUMENTS, nullptr, -1},
      {-1, 1, Result::INVALID_ARGUMENTS, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.result, pq_->setFeatureSwitch(static_cast<PQFeatureID>(c.id), c.value));
    if (c.property) {
      EXPECT_EQ(std::to_string(c.value) + "\n", property(c.property));
      EXPECT_EQ(static_cast<int32_t>(c.value), tuningField(c.field));
      pq_->getFeatureSwitch(static_cast<PQFeatureID>(c.id), [&](Result r, uint32_t v) {
        EXPECT_EQ(Result::OK, r);
        EXPECT_EQ(c.value, v);
      });
    }
  }
  // Id 6 lies inside the range but has no handler, so it gets its own log line, unlike 12 and -1.
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] setFeatureSwitch(), feature[6] is not implemented!!"));
}

TEST_F(PQService, FeatureSwitchesOfTheDevice) {
  startService();
  // Switch 1 (content colour) answers OK and stores nothing.
  EXPECT_EQ(Result::OK, pq_->setFeatureSwitch(PQFeatureID::CONTENT_COLOR, 1));
  pq_->getFeatureSwitch(PQFeatureID::CONTENT_COLOR, [](Result r, uint32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(0u, v);
  });
  // Display colour off bypasses the colour engine.
  EXPECT_EQ(Result::OK, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_COLOR, 0));
  // Switching display colour off turns the colour engine's bypass on; any nonzero value, 5 here,
  // turns it off again.
  EXPECT_EQ(1, display_->state().colorBypass);
  EXPECT_EQ(Result::OK, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_COLOR, 5));
  EXPECT_EQ(0, display_->state().colorBypass);
  // Over-drive: the seven-word command, the switch stored whatever the driver says.
  EXPECT_EQ(Result::OK, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_OVER_DRIVE, 2));
  DISP_OD_CMD od = display_->state().overdrive;
  // 28 bytes is the seven 4-byte words of the command, and a switch value of 2 goes out as enable
  // 1.
  EXPECT_EQ(28, od.size);
  EXPECT_EQ(6, od.type);
  EXPECT_EQ(1, od.enable);
  // The failed ioctl is only logged with ret=-1; the call still answers OK and the getter reads
  // back the new 0.
  display_->failNext(DISP_IOCTL_OVERDRIVE_CONTROL, EIO);
  EXPECT_EQ(Result::OK, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_OVER_DRIVE, 0));
  pq_->getFeatureSwitch(PQFeatureID::DISPLAY_OVER_DRIVE, [](Result, uint32_t v) { EXPECT_EQ(0u, v); });
  EXPECT_EQ(1u, log_.count("[PQService] enableDisplayOverDrive[0] ret=-1"));
  // Gamma: always OK, stored.
  EXPECT_EQ(Result::OK, pq_->setFeatureSwitch(PQFeatureID::DISPLAY_GAMMA, 1));
  pq_->getFeatureSwitch(PQFeatureID::DISPLAY_GAMMA, [](Result, uint32_t v) { EXPECT_EQ(1u, v); });
}

// These are the switches' values straight after start: 0 and 5 are on, 1 and 11 are off. Ids from
// 12 up and negative ids are refused with 0, and called checks that the callback runs even on a
// refusal.
TEST_F(PQService, FeatureSwitchesAtStartAndOutsideTheTable) {
  startService();
  struct Case {
    int id;
    Result result;
    uint32_t value;
  } cases[] = {{0, Result::OK, 1},  {5, Result::OK, 1},  {1, Result::OK, 0}, {11, Result::OK, 0},
               {12, Result::INVALID_ARGUMENTS, 0}, {-1, Result::INVALID_ARGUMENTS, 0},
               {0x7FFFFFFF, Result::INVALID_ARGUMENTS, 0}};
  for (const Case& c : cases) {
    bool called = false;
    pq_->getFeatureSwitch(static_cast<PQFeatureID>(c.id), [&](Result r, uint32_t v) {
      called = true;
      EXPECT_EQ(c.result, r) << c.id;
      EXPECT_EQ(c.value, v) << c.id;
    });
    EXPECT_TRUE(called);
  }
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQ_SERVICE] getFeatureSwitch(), unsupported feature[12]"));
}

TEST_F(PQService, MethodsThatAnswerWithoutTheColourEngine) {
  startService();
  android::hardware::hidl_array<float, 4, 4> identity;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) identity[r][c] = r == c ? 1.0f : 0.0f;
  EXPECT_EQ(Result::OK, pq_->setColorTransform(identity, 0, 0));
  // Each case sets one cell of the last row or last column outside the diagonal; each of these is
  // refused, while the plain identity is accepted.
  for (auto [r, c] : {std::pair{3, 0}, {3, 2}, {0, 3}, {2, 3}}) {
    auto m = identity;
    m[r][c] = 0.5f;
    EXPECT_EQ(Result::INVALID_ARGUMENTS, pq_->setColorTransform(m, 0, 0)) << r << "," << c;
  }
  EXPECT_EQ(Result::UNAVAILABLE, pq_->enableChameleon(true, 0));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setChameleonStrength(3, 0));
  pq_->getChameleonEnabled([](Result r, bool v) {
    EXPECT_EQ(Result::UNAVAILABLE, r);
    EXPECT_FALSE(v);
  });
  pq_->getChameleonStrength([](Result r, int32_t v) {
    EXPECT_EQ(Result::UNAVAILABLE, r);
    EXPECT_EQ(0, v);
  });
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setAmbientLightCT(0.3, 0.3, 100));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setAmbientLightRGBW(1, 2, 3, 4));
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setSmartBacklightStrength(5));
  vendor::korvalen::hardware::pq::V2_0::dispPQIoctlParams params = {1, 2, 3, 4};
  // With execIoctl refused, the returned parameters are zeroed, not an echo of {1, 2, 3, 4}.
  pq_->execIoctl(params, [](Result r, const vendor::korvalen::hardware::pq::V2_0::dispPQIoctlParams& out) {
    EXPECT_EQ(Result::UNAVAILABLE, r);
    EXPECT_EQ(0, out.request);
    EXPECT_EQ(0, out.param1);
  });
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "[PQService] execIoctl is not supported on user load"));
  // None of them asked for a frame.
  EXPECT_FALSE(display_->state().eventsEnabled);
}

TEST_F(PQService, TuningFlagAndPanelNitsLiveInTheSharedMemory) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  pq_->getExternalPanelNits([](Result r, uint32_t nits) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(300u, nits);
  });
  // The nits sit in tuning field 12, which start-up sets to 300.
  EXPECT_EQ(Result::OK, pq_->setExternalPanelNits(450));
  EXPECT_EQ(450, tuningField(12));
  EXPECT_EQ(Result::OK, pq_->setExternalPanelNits(0x80000000u));  // negative as a word: read back as 0
  pq_->getExternalPanelNits([](Result r, uint32_t nits) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(0u, nits);
  });
  EXPECT_EQ(Result::OK, pq_->setTDSHPFlag(0x5A));
  // The flag is logged in hex, so 0x5A appears as "5a", and it is stored in tuning field 0.
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_CMD] setTuningFlag[5a]\n"));
  pq_->getTDSHPFlag([](Result r, int32_t flag) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(0x5A, flag);
  });
  EXPECT_EQ(0x5A, tuningField(0));
}

TEST_F(PQService, TuningPropertiesArePublishedAtStart) {
  property_set("vendor.debug.pq.dre.demowin.x", "12345");
  property_set("persist.vendor.sys.pq.hdr.en", "zz");  // not a number: 0
  startService();
  ASSERT_TRUE(waitForAshmem());
  ASSERT_TRUE(waitForLog("[PQ_SERVICE] MDP_CZ_ISPTUNING_FLAG["));
  struct Case {
    int field;
    int32_t value;
    const char* property;
    const char* written;
  } cases[] = {
      {2, 2, "vendor.debug.pq.shp.en", "2"},
      {8, 1, "persist.vendor.sys.pq.mdp.color.dbg", "1"},
      {9, 0, "persist.vendor.sys.pq.hdr.en", "zz"},
      {12, 300, nullptr, nullptr},
      {20, 12345, "vendor.debug.pq.dre.demowin.x", "12345"},
      {23, 0, "vendor.debug.pq.cz.isp.tuning", "0"},
      {1, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, tuningField(c.field)) << c.field;
    if (c.property) {
      EXPECT_EQ(c.written, property(c.property)) << c.property;
    }
  }
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "[PQ_SERVICE] PANEL_NITS[300]\n"));
}

TEST_F(PQService, ParameterChangeCounterRunsOneTo0xFFFFAndWraps) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  setenv("KV_LOG_LEVEL", "S", 1);  // 65536 changes
  EXPECT_EQ(Result::OK, pq_->setPQMode(0, 0));
  // setPQMode bumps the counter in field 14, here from 0 to 1. The 0xFFFE calls below bring it to
  // 0xFFFF, and the next one wraps it to 1, not 0.
  EXPECT_EQ(1, tuningField(14));
  // setPQIndex with an index outside the table changes nothing but the counter.
  for (int i = 1; i < 0xFFFF; i++) ASSERT_EQ(Result::OK, pq_->setPQIndex(0, 0, 0, 99, 0));
  EXPECT_EQ(0xFFFF, tuningField(14));
  EXPECT_EQ(Result::OK, pq_->setPQIndex(0, 0, 0, 99, 0));
  EXPECT_EQ(1, tuningField(14));
}

TEST_F(PQService, TuningBuffersOfClientModules) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  // Module 0x111 is buffer 1 (words 512..1023): reading mode and its prepare word.
  EXPECT_EQ(Result::OK, pq_->setTuningField(0x111, 0xFFFF, 1));
  // A buffer's mode is its last word, 512 * 1 + 511 = 1023 for buffer 1, and the prepare word is
  // 1020.
  EXPECT_EQ(1, tuningField(1023));
  EXPECT_EQ(1, tuningField(1020));
  // A data write needs overwrite mode.
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(0x112, 8, 5));
  EXPECT_EQ(Result::OK, pq_->setTuningField(0x112, 0xFFFF, 2));
  EXPECT_EQ(Result::OK, pq_->setTuningField(0x112, 8, 5));
  // The field is a byte offset: byte 8 is data word 2 of buffer 2, so word 2 * 512 + 2 = 1026.
  EXPECT_EQ(5, tuningField(2 * 512 + 2));
  pq_->getTuningField(0x112, 8, [](Result r, int32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(5, v);
  });
  // Fields outside the data words, unaligned fields and unknown modules are refused.
  for (auto [module, field] : {std::pair{0x112, 2028}, {0x112, 6}, {0x112, -4}, {0x999, 0}, {0x3, 0xFFFE}}) {
    pq_->getTuningField(module, field, [&](Result r, int32_t v) {
      EXPECT_EQ(Result::UNAVAILABLE, r) << module << " " << field;
      EXPECT_EQ(0, v);
    });
  }
  // Module 0 refuses field 1 but accepts field 0 with the same value.
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setTuningField(0, 1, 0));
  EXPECT_EQ(Result::OK, pq_->setTuningField(0, 0, 0));
}

// Another process maps the block it got through getAshmem: it sees what the
// service wrote, and the service reads what that process overwrote.
TEST_F(PQService, TheTuningBlockIsSharedWithAnotherProcess) {
  startService();
  ASSERT_TRUE(waitForAshmem());
  ASSERT_EQ(Result::OK, pq_->setExternalPanelNits(420));
  ASSERT_EQ(Result::OK, pq_->setTuningField(0x112, 0xFFFF, 2));  // buffer 2 in overwrite mode
  int fd = -1;
  size_t size = 0;
  pq_->getAshmem([&](Result r, const android::hardware::hidl_memory& memory) {
    ASSERT_EQ(Result::OK, r);
    // The handle belongs to the hidl_memory that is lent to the callback, so the fd is duplicated
    // to outlive it. The parent closes the copy after the child ends.
    fd = dup(memory.handle()->data[0]);
    size = memory.size();
  });
  ASSERT_GE(fd, 0);
  // The block is 149504 bytes, 37376 words, and the child maps all of it.
  ASSERT_EQ(149504u, size);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The tool: only system calls after fork.
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) _exit(2);
    auto* words = static_cast<volatile int32_t*>(base);
    // Word 12 is the nits set above, and word 2 * 512 + 511 = 1535 is buffer 2's mode word, set to
    // 2 by the overwrite-mode call.
    if (words[12] != 420 || words[2 * 512 + 511] != 2) _exit(3);  // the nits, the buffer's mode
    words[2 * 512 + 3] = 4242;  // data word at byte 12 of buffer 2
    munmap(base, size);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status)) << "2: no mapping, 3: the service's words were not there";
  // Byte 12 of buffer 2 is word 3, the word the child wrote, so the service reads 4242 through its
  // own mapping.
  pq_->getTuningField(0x112, 12, [](Result r, int32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(4242, v);
  });
}

}  // namespace
}  // namespace pqtest
