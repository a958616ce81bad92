/*
 * pqFuzzService builds one World on its first call and waits up to 20 seconds for the first
 * colour-register ioctl before returning the service. Members initialise in declaration order, so
 * the handset and display manager exist before the service.
 */
#include "pq_fuzz_support.h"

#include <stdlib.h>

#include <chrono>
#include <memory>

#include "sim/display_manager.h"
#include "sim/handset.h"

using vendor::korvalen::hardware::pq::V2_2::implementation::PictureQuality;

namespace {

struct World {
  std::unique_ptr<kv::sim::Handset> handset = kv::sim::Handset::createBare();
  std::unique_ptr<kv::sim::DisplayManager> display = kv::sim::DisplayManager::create();
  android::sp<PictureQuality> pq = new PictureQuality();
};

}  // namespace

PictureQuality& pqFuzzService() {
  // Never destroyed: the service's worker runs for the life of the process.
  static World* world = [] {
    setenv("KV_LOG_LEVEL", "S", 0);
    auto* w = new World();
    w->display->waitForCount(DISP_IOCTL_SET_COLOR_REG, 1, std::chrono::seconds(20));
    return w;
  }();
  return *world->pq;
}
