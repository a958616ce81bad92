// The strong count a RefBase object has before its first strong reference;
// shared by RefBase and Thread (which defers a start until that reference).
#pragma once

#include <stdint.h>

namespace android {

constexpr int32_t INITIAL_STRONG_VALUE = 1 << 28;

}  // namespace android
