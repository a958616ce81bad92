// The environment every test binary starts from.
#pragma once

namespace kv::testing {

// The root a test process has while no handset of its own is up: below /proc,
// where no file can be created.
constexpr const char* kNoHandsetRoot = "/proc/kv-no-handset";

// Variables the components read that a test sets itself when it wants them.
constexpr const char* kClearedVariables[] = {"KV_LOG_LEVEL", "KV_LOG_FILE", "KV_HW_PATH",
                                             "KV_DEVSIM_PLUGINS"};

// Clears kClearedVariables and points KV_ROOT at kNoHandsetRoot.
void resetEnvironment();

}  // namespace kv::testing
