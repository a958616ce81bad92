// kv_dispsim: a process that names the plugin in KV_DEVSIM_PLUGINS finds the
// display manager at "/dev/zyr_disp_mgr"; one that does not, finds no device.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "kv/devsim.h"
#include "pq/ddp_drv.h"
#include "sim/handset.h"

namespace {

// What the child reports through its exit status.
enum Outcome { kServed = 0, kNoDevice, kNoPanel, kWriteFailed, kNoEvents, kNoFrame, kUnchecked };

// The service's first calls, in a process whose seam loads the plugin.
Outcome useDisplay() {
  int fd = kv_dev_open(DISP_MGR_PATH, O_RDONLY);
  if (fd < 0) return kNoDevice;
  int32_t index = -1;
  if (kv_dev_ioctl(fd, DISP_IOCTL_GET_LCMINDEX, &index) != 0 || index != 0) return kNoPanel;
  DISP_CCORR_COEF_T ccorr = {0, {{1024, 0, 0}, {0, 1024, 0}, {0, 0, 1024}}};
  if (kv_dev_ioctl(fd, DISP_IOCTL_SET_CCORR_COEF, &ccorr) != 0) return kWriteFailed;
  int32_t enable = 1;
  if (kv_dev_ioctl(fd, DISP_IOCTL_CCORR_EVENTCTL, &enable) != 0) return kNoEvents;
  int32_t frame = 0;
  if (kv_dev_ioctl(fd, DISP_IOCTL_CCORR_GET_IRQ, &frame) != 0 || frame == 0) return kNoFrame;
  if (kv_dev_ioctl(fd, _IOW('x', 0x01, int32_t), &enable) == 0 || errno != ENOTTY) return kUnchecked;
  kv_dev_close(fd);
  return kServed;
}

TEST(DisplayPlugin, ServesTheDisplayToAProcessThatLoadsIt) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  ASSERT_NE(handset, nullptr) << error;

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KV_DEVSIM_PLUGINS", KV_DISPSIM_PLUGIN, 1);
    _exit(useDisplay());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kServed);

  // This process named no plugin: the path is no device here.
  unsetenv("KV_DEVSIM_PLUGINS");
  EXPECT_EQ(kv_dev_open(DISP_MGR_PATH, O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
