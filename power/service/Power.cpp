/*
 * Implements the power HAL methods. init and setFeature go to the legacy power_module given at
 * construction, while hints, app state, queries and scenario commands each build one payload
 * record and pass it to a DaemonRequest, which sends at once in its constructor. Methods that
 * return a value read a word of the daemon's reply before the request is destroyed; the others
 * drop the reply unread. The screen-off record and the verbose-log switch live in PowerState,
 * process-wide, so every Power object shares them.
 */
#include "Power.h"

#include <android/log.h>
#include <cutils/trace.h>
#include <hwbinder/IPCThreadState.h>
#include <string.h>

#include <algorithm>

#include "DaemonRequest.h"
#include "LowPowerStats.h"
#include "PowerHintToString.h"
#include "PowerState.h"

namespace vendor {
namespace korvalen {
namespace hardware {
namespace power {
namespace V2_0 {
namespace implementation {

namespace {

constexpr const char* kTag = "vendor.korvalen.hardware.power@2.0-impl";
// A hint opens a trace section when either of these tags is enabled.
constexpr uint64_t kTraceTags = ATRACE_TAG_HAL | ATRACE_TAG_POWER;
constexpr int32_t kLaunchBoost = 0x0FFFFFFF;
constexpr int32_t kSetVerboseLog = 19;
constexpr int32_t kLastScnConfigCmd = 100;
constexpr int32_t kFirstUltraCfgCmd = 100;

#define LOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
// verboseLog is checked on every call, so query 19 takes effect at once. The do-while lets the
// macro stand as one statement after an if. Verbose lines are still logged at info priority.
#define LOGV(...)                                                   \
  do {                                                              \
    if (verboseLog()) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__); \
  } while (0)

// Fire and forget: the request goes out in the constructor, and any reply is freed when the object
// leaves scope here.
template <typename Payload>
void send(int32_t type, const Payload& payload) {
  DaemonRequest request(type, payload);
}

// Copies at most 255 bytes of `from` into a 256-byte field, terminated.
void copyName(char (&field)[256], const hidl_string& from) {
  // Leaves room for the terminator: a 300-byte name copies 255 bytes and writes the NUL at index
  // 255; an empty one writes it at index 0.
  const size_t n = std::min(from.size(), sizeof field - 1);
  memcpy(field, from.c_str(), n);
  field[n] = '\0';
}

}  // namespace

Power::Power(power_module* module) : mModule(module) {
  // A null module, or one without init, is kept as it is; later calls use only the hooks it has.
  if (mModule && mModule->init) mModule->init(mModule);
}

Return<void> Power::setInteractive(bool interactive) {
  // A zeroed record travels with both screen requests; none of its fields are set.
  ScnRequest unread{};
  if (interactive) {
    LOGI("%s %s", "setInteractive", "Restore All");
    send(POWER_REQ_SCREEN_ON, unread);
  } else {
    timespec when{};
    // Counted and timestamped before the request goes out, so the statistics include this
    // transition even when no daemon answers.
    const int32_t count = noteSuspend(&when);
    LOGI("%s %s %d %ld", "setInteractive", "Disable All", count, static_cast<long>(when.tv_sec));
    send(POWER_REQ_SCREEN_OFF, unread);
  }
  return {};
}

void Power::hint(const char* method, PowerHint hint, int32_t data) {
  // Sampled once, so atrace_end always pairs with atrace_begin even if the tags change mid-call.
  // Every hint gets a section, but only LAUNCH reaches the daemon.
  const bool traced = atrace_is_tag_enabled(kTraceTags) != 0;
  if (traced) atrace_begin(kTraceTags, PowerHintToString(hint, data).c_str());
  if (hint == PowerHint::LAUNCH) {
    LOGI("%s hint:%d, data:%d", method, static_cast<int>(hint), data);
    // Any non-zero data, such as 7, is replaced by kLaunchBoost; zero stays zero.
    PowerHintRequest payload{static_cast<int32_t>(hint), data != 0 ? kLaunchBoost : 0};
    send(POWER_REQ_HINT, payload);
  }
  if (traced) atrace_end(kTraceTags);
}

Return<void> Power::powerHint(PowerHint hint, int32_t data) {
  this->hint("PowerHint", hint, data);
  return {};
}

Return<void> Power::setFeature(Feature feature, bool activate) {
  if (mModule && mModule->setFeature)
    mModule->setFeature(mModule, static_cast<feature_t>(feature), activate ? 1 : 0);
  return {};
}

Return<void> Power::getPlatformLowPowerStats(getPlatformLowPowerStats_cb cb) {
  // The record is read once under its lock, and SUCCESS is reported even before any screen-off.
  cb(platformSleepStates(suspendRecord()), ::android::hardware::power::V1_0::Status::SUCCESS);
  return {};
}

Return<void> Power::getSubsystemLowPowerStats(getSubsystemLowPowerStats_cb cb) {
  cb(subsystemSleepStates(suspendRecord()), ::android::hardware::power::V1_0::Status::SUCCESS);
  return {};
}

Return<void> Power::powerHintAsync(PowerHint hint, int32_t data) {
  this->hint("powerHintAsync", hint, data);
  return {};
}

Return<void> Power::powerHintAsync_1_2(::android::hardware::power::V1_2::PowerHint hint,
                                       int32_t data) {
  LOGV("powerHintAsync_1_2 hint:%d, data:%d", static_cast<int>(hint), data);
  return {};
}

Return<void> Power::zyrPowerHint(ZyrPowerHint hint, int32_t data) {
  const int32_t value = static_cast<int32_t>(hint);
  LOGV("zyrPowerHint hint:%d, data:%d", value, data);
  // Hints 14 to 31 reach the daemon.
  if (static_cast<uint32_t>(value) - 14u < 18u) {
    // Reached only when value minus 14, taken unsigned, is below 18: 31 gives 17 and is sent,
    // while 32 gives 18, and 13 or -1 wrap to huge values, so all three are refused.
    PowerHintRequest payload{value, data};
    send(POWER_REQ_HINT, payload);
  }
  return {};
}

Return<void> Power::zyrCusPowerHint(int32_t hint, int32_t data) {
  LOGI("zyrCusPowerHint hint:%d, data:%d", hint, data);
  // Only an upper bound: negative hints such as -7 are sent too.
  if (hint < 4) {
    PowerHintRequest payload{hint, data};
    send(POWER_REQ_CUS_HINT, payload);
  }
  return {};
}

Return<void> Power::notifyAppState(const hidl_string& packName, const hidl_string& actName,
                                   int32_t pid, ZyrActState state) {
  LOGI("notifyAppState pack:%s, act:%s, pid:%d, state:%d", packName.c_str(), actName.c_str(), pid,
       static_cast<int>(state));
  PowerAppState payload{};
  copyName(payload.packName, packName);
  copyName(payload.actName, actName);
  payload.pid = pid;
  payload.state = static_cast<int32_t>(state);
  send(POWER_REQ_APP_STATE, payload);
  return {};
}

Return<int32_t> Power::querySysInfo(ZyrQueryCmd cmd, int32_t param) {
  const int32_t command = static_cast<int32_t>(cmd);
  LOGV("querySysInfo cmd:%d, param:%d", command, param);
  // The third word starts at -1; the answer is read from that same position of the reply.
  PowerQuery payload{command, param, -1};
  DaemonRequest request(POWER_REQ_QUERY, payload);
  // Applied after the exchange whatever its outcome, so the switch works without a daemon. A param
  // other than 0 or 1 leaves it as it was.
  if (command == kSetVerboseLog) {
    if (param == 1) setVerboseLog(true);
    if (param == 0) setVerboseLog(false);
  }
  return request.payloadWord(2, -1);
}

Return<int32_t> Power::scnReg() {
  LOGV("scnReg");
  auto* ipc = ::android::hardware::IPCThreadState::self();
  ScnRequest payload{};
  payload.handle = -1;
  // For a call that did not arrive over hwbinder these are this process's own ids.
  payload.param1 = static_cast<int32_t>(ipc->getCallingPid());
  payload.param2 = static_cast<int32_t>(ipc->getCallingUid());
  DaemonRequest request(POWER_REQ_SCN_REG, payload);
  // No reply means no handle: -1 is returned and the info line is skipped.
  if (!request.payload()) return -1;
  const int32_t handle = request.payloadWord(0, -1);
  LOGI("%s hdl:%d", "scnReg", handle);
  return handle;
}

Return<void> Power::scnConfig(int32_t handle, ZyrPowerCmd cmd, int32_t param1, int32_t param2,
                              int32_t param3, int32_t param4) {
  const int32_t command = static_cast<int32_t>(cmd);
  LOGV("scnConfig hdl:%d, cmd:%d, param1:%d, param2:%d, param3:%d, param4:%d", handle, command,
       param1, param2, param3, param4);
  // Commands up to 100 pass and 101 is refused; scnUltraCfg takes the other side, so 100 is
  // accepted by both.
  if (command > kLastScnConfigCmd) {
    LOGI("scnConfig err cmd:%d", command);
    return {};
  }
  ScnRequest payload{handle, command, 0, param1, param2, param3, param4};
  send(POWER_REQ_SCN_CONFIG, payload);
  return {};
}

Return<void> Power::scnUnreg(int32_t handle) {
  LOGI("scnUnreg hdl:%d", handle);
  ScnRequest payload{};
  payload.handle = handle;
  send(POWER_REQ_SCN_UNREG, payload);
  return {};
}

Return<void> Power::scnEnable(int32_t handle, int32_t timeout) {
  LOGI("scnEnable hdl:%d, timeout:%d", handle, timeout);
  ScnRequest payload{};
  payload.handle = handle;
  payload.timeout = timeout;
  send(POWER_REQ_SCN_ENABLE, payload);
  return {};
}

Return<void> Power::scnDisable(int32_t handle) {
  LOGI("scnDisable hdl:%d", handle);
  ScnRequest payload{};
  payload.handle = handle;
  send(POWER_REQ_SCN_DISABLE, payload);
  return {};
}

Return<void> Power::scnUltraCfg(int32_t handle, int32_t cmd, int32_t param1, int32_t param2,
                                int32_t param3, int32_t param4) {
  LOGV("scnUltaCfg hdl:%d, cmd:%d, param1:%d, param2:%d, param3:%d, param4:%d", handle, cmd,
       param1, param2, param3, param4);
  if (cmd < kFirstUltraCfgCmd) {
    LOGI("scnUltraCfg err cmd:%d", cmd);
    return {};
  }
  ScnRequest payload{handle, cmd, 0, param1, param2, param3, param4};
  send(POWER_REQ_SCN_ULTRA_CFG, payload);
  return {};
}

// Does no work besides the log line and always returns 0.
int power_daemon() {
  LOGI("power_daemon");
  return 0;
}

}  // namespace implementation
}  // namespace V2_0
}  // namespace power
}  // namespace hardware
}  // namespace korvalen
}  // namespace vendor
