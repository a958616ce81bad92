// kv_dispsim: the device-seam plugin that serves "/dev/zyr_disp_mgr" in any
// process naming it in KV_DEVSIM_PLUGINS.
#include <stdio.h>

#include <string>

#include "sim/display_manager.h"

// Called once by the seam before the process's first device open. The display
// lives as long as the process, so no thread ever meets it destroyed.
extern "C" __attribute__((visibility("default"))) void kv_devsim_init() {
  try {
    static kv::sim::DisplayManager* const display = [] {
      std::string error;
      auto manager = kv::sim::DisplayManager::create({}, &error);
      if (!manager) fprintf(stderr, "kv_dispsim: %s\n", error.c_str());
      return manager.release();
    }();
    (void)display;
  } catch (...) {
    fprintf(stderr, "kv_dispsim: cannot start the display manager\n");
  }
}
