// The picture-quality service of the fuzz targets: one object in the process
// over a simulated display manager, through its first frame.
#pragma once

#include "PictureQuality.h"

vendor::korvalen::hardware::pq::V2_2::implementation::PictureQuality& pqFuzzService();
