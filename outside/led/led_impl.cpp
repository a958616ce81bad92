// The LED HAL implementation stand-in: ILed for instance "default". Each LED
// shows its colour in "/sys/class/leds/led<id>/argb" ("0xAARRGGBB"), which a
// test or the demo reads back; a colour of 0 turns the LED off.
#define LOG_TAG "LedImpl"

#include <fcntl.h>
#include <log/log.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <vendor/korvalen/hardware/led/1.0/ILed.h>

#include "kv/path.h"

namespace {

using ::android::hardware::Return;
using ::vendor::korvalen::hardware::led::V1_0::ILed;
using ::vendor::korvalen::hardware::led::V1_0::Status;

constexpr int32_t kLedCount = 4;

class Led : public ILed {
 public:
  Return<Status> setLed(int32_t id, uint32_t argb) override {
    if (id < 0 || id >= kLedCount) {
      ALOGE("setLed(%d, 0x%08x): no such LED", id, argb);
      return Status::INVALID_ARGUMENT;
    }
    char path[64];
    snprintf(path, sizeof path, "/sys/class/leds/led%d", id);
    kv_mkdir("/sys/class/leds", 0755);
    kv_mkdir(path, 0755);
    strncat(path, "/argb", sizeof path - strlen(path) - 1);
    char text[16];
    int len = snprintf(text, sizeof text, "0x%08x\n", argb);
    int fd = kv_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && write(fd, text, static_cast<size_t>(len)) == len;
    if (fd >= 0) close(fd);
    if (!written) {
      ALOGE("setLed(%d, 0x%08x): cannot write %s", id, argb, path);
      return Status::NOT_SUPPORTED;
    }
    ALOGI("setLed(%d, 0x%08x)", id, argb);
    return Status::SUCCESS;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ILed* HIDL_FETCH_ILed(const char* instance) {
  if (instance == nullptr || strcmp(instance, "default") != 0) return nullptr;
  return new Led();
}
