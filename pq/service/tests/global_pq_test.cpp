// Global PQ: gated by its support flag (never set by the service's start),
// the strength kept in its property, and the index table with its fixed tail.
#include "pq_fixture.h"

namespace pqtest {
namespace {

using vendor::korvalen::hardware::pq::V2_0::globalPQIndex_t;

TEST_F(PQService, GlobalPQIsGatedByItsSupportFlag) {
  property_set("ro.vendor.globalpq.support", "1");  // start-up never reads it
  startService();
  EXPECT_EQ(Result::UNAVAILABLE, pq_->setGlobalPQSwitch(1));
  EXPECT_EQ("", property("persist.vendor.sys.globalpq.enable"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_DEBUG, kTag, "Global PQ Not Support!"));
  pq_->getGlobalPQSwitch([](Result r, int32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(0, v);
  });

  EXPECT_EQ(Result::OK, pq_->setGlobalPQStrength(5));
  EXPECT_EQ("5", property("persist.vendor.sys.globalpq.strength"));
  pq_->getGlobalPQStrength([](Result, int32_t v) { EXPECT_EQ(5, v); });
  pq_->getGlobalPQStrengthRange([](Result r, int32_t v) {
    EXPECT_EQ(Result::OK, r);
    EXPECT_EQ(0, v);
  });
  EXPECT_EQ(Result::OK, pq_->setGlobalPQStableStatus(3));
  pq_->getGlobalPQStableStatus([](Result, int32_t v) { EXPECT_EQ(3, v); });

  const int32_t tail[53] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 10, 48, 64, 6, 18, 40, 64, 128, 64, 64, 1, 128, 96, 128, 16, 52,
                            64, 64, 1, 128, 10, 25, 0, 32, 0, 0, 1, 2, 1, 80, 1};
  pq_->getGlobalPQIndex([&](Result r, const globalPQIndex_t& index) {
    EXPECT_EQ(Result::OK, r);
    for (size_t i = 0; i < 583; i++) ASSERT_EQ(0, index.data[i]) << i;  // 2332 bytes
    for (size_t i = 0; i < 53; i++) EXPECT_EQ(tail[i], index.data[583 + i]) << i;
  });
}

}  // namespace
}  // namespace pqtest
