// The worker's frames on the simulated display: what a refresh writes, the
// frame events, a failed register write, the event wait backing off, and
// clients calling methods while frames run.
#include <atomic>
#include <vector>

#include "pq_fixture.h"

namespace pqtest {
namespace {

TEST_F(PQService, FirstFrameWritesRegistersAndCoefficientsThenTurnsEventsOff) {
  startService();
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_CCORR_COEF, 1, 20s));
  auto state = display_->state();
  EXPECT_TRUE(state.haveColorRegisters);
  // Coefficient table 0 of the customised index table: the identity.
  EXPECT_EQ(1024u, state.ccorr.coef[0][0]);
  EXPECT_EQ(0u, state.ccorr.coef[0][1]);
  EXPECT_EQ(1024u, state.ccorr.coef[2][2]);
  // The result was final: events go off and no further frame is computed.
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, 1, 20s));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(display_->state().eventsEnabled);
  EXPECT_EQ(1u, display_->count(DISP_IOCTL_SET_COLOR_REG));
}

TEST_F(PQService, EachRefreshComputesOneFrame) {
  startService();
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, 1, 20s));
  for (int i = 0; i < 3; i++) {
    uint64_t writes = display_->count(DISP_IOCTL_SET_COLOR_REG);
    ASSERT_EQ(Result::OK, pq_->setPQMode(i % 2, 0));
    ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_COLOR_REG, writes + 1, 20s));
    auto until = std::chrono::steady_clock::now() + 10s;
    while (display_->state().eventsEnabled && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(display_->state().eventsEnabled) << "events stay on after a final frame";
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(writes + 1, display_->count(DISP_IOCTL_SET_COLOR_REG)) << "one frame per refresh";
  }
}

TEST_F(PQService, AFailedRegisterWriteIsWrittenAgainAtTheNextFrame) {
  startService();
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, 1, 20s));
  uint64_t writes = display_->count(DISP_IOCTL_SET_COLOR_REG);
  const DISPLAY_COLOR_REG_T standard = display_->state().colorRegisters;
  display_->failNext(DISP_IOCTL_SET_COLOR_REG, EIO);
  ASSERT_EQ(Result::OK, pq_->setPQMode(1, 0));
  ASSERT_TRUE(waitForLog("[PQ_SERVICE] setPQParamWithFilter: DISP_IOCTL_SET_COLOR_REG: ret = -1"));
  // The next frame writes the same registers again, without another refresh:
  // the vivid mode's registers reach the device.
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_COLOR_REG, writes + 1, 20s));
  const DISPLAY_COLOR_REG_T vivid = display_->state().colorRegisters;
  EXPECT_NE(0, memcmp(&standard, &vivid, sizeof vivid)) << "the device still holds the standard mode's registers";
}

TEST_F(PQService, AFailedCoefficientWriteIsWrittenAgainAtTheNextFrame) {
  startService();
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_CCORR_EVENTCTL, 1, 20s));
  uint64_t writes = display_->count(DISP_IOCTL_SET_CCORR_COEF);
  display_->failNext(DISP_IOCTL_SET_CCORR_COEF, EIO);
  ASSERT_EQ(Result::OK, pq_->setPQMode(1, 0));  // vivid: other coefficients
  ASSERT_TRUE(waitForLog("ccorr ioctl fail"));
  ASSERT_TRUE(display_->waitForCount(DISP_IOCTL_SET_CCORR_COEF, writes + 1, 20s));
  EXPECT_EQ(1160u, display_->state().ccorr.coef[0][0]);
}

TEST_F(PQService, TheFrameEventWaitBacksOff) {
  startDisplay();
  display_->failNext(DISP_IOCTL_CCORR_GET_IRQ, EIO, 2);
  fetch();
  ASSERT_TRUE(waitForLog("DISP_IOCTL_CCORR_GET_IRQ error: -1, fail# = 2"));
  EXPECT_EQ(1u, log_.count("DISP_IOCTL_CCORR_GET_IRQ error: -1, fail# = 1"));
  // After the failures the worker waits for frames again and follows refreshes.
  uint64_t writes = display_->count(DISP_IOCTL_SET_COLOR_REG);
  auto until = std::chrono::steady_clock::now() + 20s;
  while (display_->count(DISP_IOCTL_SET_COLOR_REG) <= writes && std::chrono::steady_clock::now() < until) {
    pq_->setPQMode(0, 0);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GT(display_->count(DISP_IOCTL_SET_COLOR_REG), writes);
}

// Clients change everything a frame reads - the parameter model, the colour
// matrix and gains, blue light, the engines' tuning fields and buffers - while
// transition frames run (TSan checks the sharing).
TEST_F(PQService, ClientsCallMethodsWhileFramesRun) {
  startService();
  ASSERT_EQ(Result::OK, pq_->setTuningField(0x30, 0, 1));  // the transition engine on
  ASSERT_EQ(Result::OK, pq_->setTuningField(0x12, 0xFFFF, 1));  // read-out of the blue-light output
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int t = 0; t < 3; t++) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 40 && !stop; i++) {
        switch ((i + t) % 11) {
          case 0: EXPECT_EQ(Result::OK, pq_->setPQMode(i % 3, 0)); break;
          case 1: EXPECT_EQ(Result::OK, pq_->setPQIndex(i % 10, 0, 1, i % 11, 0)); break;
          case 2: EXPECT_EQ(Result::OK, pq_->setDISPScenario(i % 3, 0)); break;
          case 3: pq_->getMappedColorIndex(i % 6, 0, [](Result r, const dispPQIndexParams&) { EXPECT_EQ(Result::OK, r); }); break;
          case 4: EXPECT_EQ(Result::OK, pq_->setColorRegion(1, 0, 0, i, i)); break;
          case 5: pq_->setFeatureSwitch(PQFeatureID::SHARPNESS, i & 1); break;
          case 6: {
            android::hardware::hidl_array<int32_t, 3, 3> m;
            for (int r = 0; r < 3; r++)
              for (int c = 0; c < 3; c++) m[r][c] = r == c ? 1024 - i : i;
            EXPECT_EQ(Result::OK, pq_->setColorMatrix3x3(m, i % 3));
            break;
          }
          case 7: EXPECT_EQ(Result::OK, pq_->setRGBGain(1024, 1000 + i, 1024, 0)); break;
          case 8: EXPECT_EQ(Result::OK, pq_->enableBlueLight(i & 1, 2)); break;
          case 9: EXPECT_EQ(Result::OK, pq_->setTuningField(0x30, 1, 2 + i % 5)); break;
          case 10: pq_->getTuningField(0x12, 0x22C, [](Result r, int32_t) { EXPECT_EQ(Result::OK, r); }); break;
        }
      }
    });
  }
  for (auto& c : clients) c.join();
  stop = true;
  // The last refresh still produces its frame (with the transition engine
  // off, a frame writes the registers whether they changed or not).
  ASSERT_EQ(Result::OK, pq_->setTuningField(0x30, 0, 0));
  uint64_t writes = display_->count(DISP_IOCTL_SET_COLOR_REG);
  ASSERT_EQ(Result::OK, pq_->setPQMode(1, 0));
  EXPECT_TRUE(display_->waitForCount(DISP_IOCTL_SET_COLOR_REG, writes + 1, 20s));
}

}  // namespace
}  // namespace pqtest
