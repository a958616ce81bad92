// The simulator's descriptors are kv::UniqueFd.
#pragma once

#include "kv/unique_fd.h"

namespace kv::sim {
using kv::UniqueFd;
}  // namespace kv::sim
