// The passthrough entry point: a new service object, whose constructor starts
// the worker thread.
#include "PictureQuality.h"

using vendor::korvalen::hardware::pq::V2_2::IPictureQuality;
using vendor::korvalen::hardware::pq::V2_2::implementation::PictureQuality;

extern "C" __attribute__((visibility("default"))) IPictureQuality* HIDL_FETCH_IPictureQuality(
    const char* /* name */) {
  return new PictureQuality();
}
