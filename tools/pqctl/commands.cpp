// The command table of pqctl and what each command prints.
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <cutils/native_handle.h>
#include <hidlmemory/mapping.h>

#include "pq/ddp_drv.h"
#include "pqctl.h"

using vendor::korvalen::hardware::pq::V2_0::dispPQIndexParams;
using vendor::korvalen::hardware::pq::V2_0::dispPQWinParams;
using vendor::korvalen::hardware::pq::V2_0::PQFeatureID;
using vendor::korvalen::hardware::pq::V2_0::Result;

namespace pqctl {

namespace {

// Each Result value listed in the switch has its own name; any other value reaching here prints as
// ?.
const char* resultName(Result r) {
  switch (r) {
    case Result::OK: return "OK";
    case Result::NOT_SUPPORTED: return "NOT_SUPPORTED";
    case Result::INVALID_ARGUMENTS: return "INVALID_ARGUMENTS";
    case Result::ACCESS_FAILED: return "ACCESS_FAILED";
    case Result::UNAVAILABLE: return "UNAVAILABLE";
  }
  return "?";
}

bool number(const std::string& text, int32_t* out) {
  // The empty string is refused before parsing, and errno is cleared so that an overflow of long
  // in strtol is caught as well as a value outside int32. Base 0 admits hex such as 0x30.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Fills out[i] for every word, so each caller's array must hold as many values as the most words
// its table entry allows. The array's preset values act as defaults for trailing words left off:
// index's {0, 0, 2, 0} gives scenario 2 and copy 0 when only INDEX and LEVEL are given.
bool numbers(const std::vector<std::string>& args, int32_t* out) {
  for (size_t i = 0; i < args.size(); i++) {
    if (!number(args[i], &out[i])) return false;
  }
  return true;
}

// Feature switches by number or name.
const char* const kFeatures[] = {"display-color", "content-color", "content-color-video", "sharpness",
                                 "dynamic-contrast", "dynamic-sharpness", "display-ccorr", "display-gamma",
                                 "over-drive", "iso-sharpness", "ultra-resolution", "video-hdr"};
// A feature's id is its position in kFeatures, so display-color is 0 and video-hdr is 11.
constexpr int kFeatureCount = sizeof kFeatures / sizeof kFeatures[0];

bool feature(const std::string& text, int32_t* id) {
  // Names are matched exactly, case included. Anything else is parsed as a number, so ids outside
  // the table are still accepted and shown as "feature N".
  for (int i = 0; i < kFeatureCount; i++) {
    if (text == kFeatures[i]) {
      *id = i;
      return true;
    }
  }
  return number(text, id);
}

std::string featureName(int32_t id) {
  return id >= 0 && id < kFeatureCount ? kFeatures[id] : "feature " + std::to_string(id);
}

void printIndex(const char* what, Result r, const dispPQIndexParams& p) {
  printf("  %s = %s: shp %u sat %u lumaY %u hue [%u %u %u %u] sat [%u %u %u %u] contrast %u bright %u ccorr %u\n",
         what, resultName(r), p.shpGain, p.satGain, p.partialY, p.hueAdj[0], p.hueAdj[1], p.hueAdj[2],
         p.hueAdj[3], p.satAdj[0], p.satAdj[1], p.satAdj[2], p.satAdj[3], p.contrast, p.brightness,
         p.ccorrIndex);
}

bool mode(Session& s, const std::vector<std::string>& a) {
  // STEP defaults to 0 when left off.
  int32_t v[2] = {0, 0};
  if (!numbers(a, v)) return false;
  printf("  setPQMode(%d, %d) = %s\n", v[0], v[1], resultName(s.pq->setPQMode(v[0], v[1])));
  return true;
}

bool scenario(Session& s, const std::vector<std::string>& a) {
  int32_t v[2] = {0, 0};
  if (!numbers(a, v)) return false;
  printf("  setDISPScenario(%d, %d) = %s\n", v[0], v[1], resultName(s.pq->setDISPScenario(v[0], v[1])));
  return true;
}

bool index(Session& s, const std::vector<std::string>& a) {
  // index INDEX LEVEL [SCENARIO [COPY]]
  int32_t v[4] = {0, 0, 2, 0};
  if (!numbers(a, v)) return false;
  // The command line puts INDEX first, but setPQIndex takes level, scenario, copy, then index and
  // a final 0; index 3 5 calls setPQIndex(5, 2, 0, 3, 0).
  Result r = s.pq->setPQIndex(v[1], v[2], v[3], v[0], 0);
  printf("  setPQIndex(level %d, scenario %d, copy %d, index %d) = %s\n", v[1], v[2], v[3], v[0],
         resultName(r));
  return true;
}

bool getIndex(Session& s, const std::vector<std::string>& a) {
  // Scenario defaults to 2. Both the plain and the strength-mapped index are fetched and printed
  // through callbacks, each with its own Result.
  int32_t scenario = 2;
  if (!a.empty() && !number(a[0], &scenario)) return false;
  s.pq->getColorIndex(scenario, 0, [](Result r, const dispPQIndexParams& p) { printIndex("colour index", r, p); });
  s.pq->getMappedColorIndex(scenario, 0,
                            [](Result r, const dispPQIndexParams& p) { printIndex("mapped", r, p); });
  return true;
}

bool setFeature(Session& s, const std::vector<std::string>& a) {
  int32_t id, value;
  if (!feature(a[0], &id) || !number(a[1], &value)) return false;
  // The value is passed as uint32, so a negative word such as -1 reaches the service as 0xFFFFFFFF
  // while the echo still prints -1.
  Result r = s.pq->setFeatureSwitch(static_cast<PQFeatureID>(id), static_cast<uint32_t>(value));
  printf("  setFeatureSwitch(%s, %d) = %s\n", featureName(id).c_str(), value, resultName(r));
  return true;
}

bool getFeature(Session& s, const std::vector<std::string>& a) {
  std::vector<int32_t> ids;
  // Without an argument every table id from 0 to 11 is queried in order; with one, only that id is
  // queried, and it may be a number outside the table.
  if (a.empty()) {
    for (int i = 0; i < kFeatureCount; i++) ids.push_back(i);
  } else {
    int32_t id;
    if (!feature(a[0], &id)) return false;
    ids.push_back(id);
  }
  for (int32_t id : ids) {
    s.pq->getFeatureSwitch(static_cast<PQFeatureID>(id), [&](Result r, uint32_t v) {
      printf("  %-20s %s %u\n", featureName(id).c_str(), resultName(r), v);
    });
  }
  return true;
}

bool region(Session& s, const std::vector<std::string>& a) {
  int32_t v[5];
  if (!numbers(a, v)) return false;
  Result r = s.pq->setColorRegion(v[0], v[1], v[2], v[3], v[4]);
  printf("  setColorRegion(%d, %d, %d, %d, %d) = %s\n", v[0], v[1], v[2], v[3], v[4], resultName(r));
  return true;
}

bool getRegion(Session& s, const std::vector<std::string>&) {
  s.pq->getColorRegion([](Result r, const dispPQWinParams& w) {
    printf("  colour region = %s: split %d, (%d, %d) - (%d, %d)\n", resultName(r), w.splitEnable, w.startX,
           w.startY, w.endX, w.endY);
  });
  return true;
}

bool regs(Session& s, const std::vector<std::string>&) {
  // Reads the display's own state rather than asking the service, so this shows what the registers
  // hold. Only a notice is printed until colour registers have been written, and the correction
  // matrix appears only once one has been set.
  auto state = s.display.state();
  if (!state.haveColorRegisters) {
    printf("  no colour registers written yet\n");
    return true;
  }
  for (const std::string& l : describeColorRegisters(state.colorRegisters)) printf("  %s\n", l.c_str());
  if (state.haveCcorr) {
    const auto& c = state.ccorr.coef;
    printf("  colour correction [%u %u %u] [%u %u %u] [%u %u %u]\n", c[0][0], c[0][1], c[0][2], c[1][0], c[1][1],
           c[1][2], c[2][0], c[2][1], c[2][2]);
  }
  return true;
}

bool matrix(Session& s, const std::vector<std::string>& a) {
  // matrix M00 M01 M02 M10 M11 M12 M20 M21 M22 [STEP]
  int32_t v[10] = {};
  v[9] = 0;
  if (!numbers(a, v)) return false;
  android::hardware::hidl_array<int32_t, 3, 3> m;
  // Words fill the matrix row by row: word r*3+c goes to m[r][c], so M10, the fourth word, lands
  // in m[1][0]. STEP stays 0 when left off.
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) m[r][c] = v[r * 3 + c];
  Result r = s.pq->setColorMatrix3x3(m, v[9]);
  printf("  setColorMatrix3x3([%d %d %d] [%d %d %d] [%d %d %d], %d) = %s\n", v[0], v[1], v[2], v[3], v[4],
         v[5], v[6], v[7], v[8], v[9], resultName(r));
  return true;
}

bool gain(Session& s, const std::vector<std::string>& a) {
  int32_t v[4] = {0, 0, 0, 0};
  // Negative R, G or B is refused before the casts to uint32; the step may be any int32.
  if (!numbers(a, v) || v[0] < 0 || v[1] < 0 || v[2] < 0) return false;
  Result r = s.pq->setRGBGain(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]),
                              static_cast<uint32_t>(v[2]), v[3]);
  printf("  setRGBGain(%d, %d, %d, %d) = %s\n", v[0], v[1], v[2], v[3], resultName(r));
  return true;
}

bool gamma(Session& s, const std::vector<std::string>& a) {
  // With no words the gamma index in force is read; with one or two it is set, the step defaulting
  // to 0.
  if (a.empty()) {
    s.pq->getGammaIndex([](Result r, int32_t index) { printf("  gamma index = %s %d\n", resultName(r), index); });
    return true;
  }
  int32_t v[2] = {0, 0};
  if (!numbers(a, v)) return false;
  printf("  setGammaIndex(%d, %d) = %s\n", v[0], v[1], resultName(s.pq->setGammaIndex(v[0], v[1])));
  return true;
}

// "on" / "off", or a number (non-zero: on).
bool onOff(const std::string& text, bool* on) {
  int32_t v;
  if (text == "on") {
    *on = true;
  } else if (text == "off") {
    *on = false;
  } else if (number(text, &v)) {
    *on = v != 0;
  } else {
    return false;
  }
  return true;
}

bool blueLight(Session& s, const std::vector<std::string>& a) {
  // Reading reports both the switch and the strength, each with its own Result.
  if (a.empty()) {
    s.pq->getBlueLightEnabled([](Result r, bool on) { printf("  blue light = %s %s\n", resultName(r), on ? "on" : "off"); });
    s.pq->getBlueLightStrength([](Result r, int32_t v) { printf("  blue-light strength = %s %d\n", resultName(r), v); });
    return true;
  }
  bool on;
  int32_t step = 0;
  // When setting, an optional second word is the step; without it the step stays 0.
  if (!onOff(a[0], &on) || (a.size() > 1 && !number(a[1], &step))) return false;
  printf("  enableBlueLight(%s, %d) = %s\n", on ? "true" : "false", step,
         resultName(s.pq->enableBlueLight(on, step)));
  return true;
}

bool blueLightStrength(Session& s, const std::vector<std::string>& a) {
  int32_t v[2] = {0, 0};
  if (!numbers(a, v)) return false;
  printf("  setBlueLightStrength(%d, %d) = %s\n", v[0], v[1], resultName(s.pq->setBlueLightStrength(v[0], v[1])));
  return true;
}

// The transition engine's tuning fields: 0 enabled, 1 bright-to-dark steps,
// 2 dark-to-bright steps (module 0x30).
constexpr int32_t kTransitionModule = 0x30;

bool transition(Session& s, const std::vector<std::string>& a) {
  bool on;
  if (!onOff(a[0], &on)) return false;
  // Field 0 is written first. A STEPS word that fails to parse is found only after the engine has
  // been switched, and the extra frame at the end is then not requested.
  printf("  transition engine %s = %s\n", on ? "on" : "off",
         resultName(s.pq->setTuningField(kTransitionModule, 0, on ? 1 : 0)));
  if (a.size() > 1) {
    int32_t steps;
    if (!number(a[1], &steps)) return false;
    // A single STEPS value is written to both fields 1 and 2.
    for (int32_t field : {1, 2}) {
      printf("  transition steps (field %d) = %d: %s\n", field, steps,
             resultName(s.pq->setTuningField(kTransitionModule, field, steps)));
    }
  }
  // A frame now, so that the engine starts from the registers in force.
  if (on) s.pq->setTuningField(kTransitionModule, 0xFFFE, 0);
  return true;
}

bool tuning(Session& s, const std::vector<std::string>& a) {
  // tuning MODULE FIELD [VALUE]: write with a value, read without.
  int32_t v[3] = {0, 0, 0};
  if (!numbers(a, v)) return false;
  // Three words write VALUE; two words read, and the read value is printed both signed and as hex.
  if (a.size() == 3) {
    printf("  setTuningField(0x%x, 0x%x, %d) = %s\n", v[0], v[1], v[2],
           resultName(s.pq->setTuningField(v[0], v[1], v[2])));
  } else {
    s.pq->getTuningField(v[0], v[1], [&](Result r, int32_t value) {
      printf("  getTuningField(0x%x, 0x%x) = %s %d (0x%x)\n", v[0], v[1], resultName(r), value,
             static_cast<unsigned>(value));
    });
  }
  return true;
}

bool block(Session& s, const std::vector<std::string>& a) {
  // block WORD [COUNT]: words of the tuning block, mapped as a tool maps it.
  int32_t v[2] = {0, 8};
  // COUNT defaults to 8 and must be 1 to 512; WORD must not be negative.
  if (!numbers(a, v) || v[0] < 0 || v[1] < 1 || v[1] > 512) return false;
  s.pq->getAshmem([&](Result r, const android::hardware::hidl_memory& memory) {
    if (r != Result::OK) {
      printf("  getAshmem = %s\n", resultName(r));
      return;
    }
    auto mapped = android::hardware::mapMemory(memory);
    const uint64_t words = memory.size() / 4;
    // The sum is formed in uint64 so that a WORD near INT32_MAX plus COUNT cannot overflow. A
    // 4096-byte block has 1024 words, and block 1020 8 needs words up to 1027, so it is refused. A
    // failed mapping gets the same message.
    if (mapped == nullptr || static_cast<uint64_t>(v[0]) + static_cast<uint64_t>(v[1]) > words) {
      printf("  words %d..%d are outside the %llu-word block\n", v[0], v[0] + v[1] - 1,
             static_cast<unsigned long long>(words));
      return;
    }
    // read() and commit() bracket the reads through the mapped pointer.
    mapped->read();
    const auto* base = static_cast<const int32_t*>(static_cast<void*>(mapped->getPointer()));
    for (int32_t i = 0; i < v[1]; i++) printf("  word %d = %d (0x%x)\n", v[0] + i, base[v[0] + i],
                                              static_cast<unsigned>(base[v[0] + i]));
    mapped->commit();
  });
  return true;
}

bool debugCommands(Session& s, const std::vector<std::string>& a) {
  // The reply goes to a file of its own: a pipe could fill before it is read.
  FILE* out = tmpfile();
  if (out == nullptr) {
    printf("  debug: no temporary file: %s\n", strerror(errno));
    return true;
  }
  // A handle carrying one file descriptor and no ints; the service writes its reply to that
  // descriptor.
  native_handle_t* handle = native_handle_create(1, 0);
  handle->data[0] = fileno(out);
  android::hardware::hidl_vec<android::hardware::hidl_string> options;
  options.resize(a.size());
  for (size_t i = 0; i < a.size(); i++) options[i] = a[i];
  s.pq->debug(android::hardware::hidl_handle(handle), options);
  // native_handle_delete frees only the handle structure and leaves the descriptor open; fclose
  // closes it later.
  native_handle_delete(handle);
  // The service's writes leave the file offset at the end, so the file is rewound before the reply
  // is read back.
  rewind(out);
  // Lines longer than this buffer come back in pieces, each printed with its own prefix.
  char line[4096];
  while (fgets(line, sizeof line, out)) printf("  | %s", line);
  fclose(out);
  return true;
}

bool pause(Session&, const std::vector<std::string>& a) {
  int32_t ms;
  // Delays are limited to 0..60000 ms.
  if (!number(a[0], &ms) || ms < 0 || ms > 60000) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}

// The name is followed by count values separated by spaces; row("x", {1, 2}, 2) gives "x 1 2".
std::string row(const char* name, const uint32_t* values, int count) {
  std::string line = name;
  for (int i = 0; i < count; i++) line += " " + std::to_string(values[i]);
  return line;
}

}  // namespace

// Builds four lines: the global settings, the luma curve, and the hue and saturation rows of the
// four tone groups. regs and DeviceLog::add both use it.
std::vector<std::string> describeColorRegisters(const DISPLAY_COLOR_REG_T& r) {
  return {
      "colour registers: sat " + std::to_string(r.GLOBAL_SAT) + ", contrast " + std::to_string(r.CONTRAST) +
          ", brightness " + std::to_string(r.BRIGHTNESS),
      row("  luma curve", r.PARTIAL_Y, PQ_PARTIAL_Y_SIZE),
      row("  hue purple", r.PURP_TONE_H, PURP_TONE_SIZE) + " |" + row(" skin", r.SKIN_TONE_H, SKIN_TONE_SIZE) +
          " |" + row(" grass", r.GRASS_TONE_H, GRASS_TONE_SIZE) + " |" + row(" sky", r.SKY_TONE_H, SKY_TONE_SIZE),
      row("  sat  purple", r.PURP_TONE_S[2], PURP_TONE_SIZE) + " |" +
          row(" skin", r.SKIN_TONE_S[2], SKIN_TONE_SIZE) + " |" + row(" grass", r.GRASS_TONE_S[2], GRASS_TONE_SIZE) +
          " |" + row(" sky", r.SKY_TONE_S[2], SKY_TONE_SIZE) + "  (middle of 5 points)",
  };
}

// Turns one ioctl request and its record into readable lines, which are built before mLock is
// taken so the lock covers only the append. record must point to the structure the request names.
void DeviceLog::add(unsigned long request, const void* record, size_t size) {
  std::vector<std::string> lines;
  int32_t word = 0;
  // The int32 word is read only when size is exactly 4; otherwise it stays 0, and the
  // event-control and bypass cases then report off and on.
  if (size == sizeof word) memcpy(&word, record, sizeof word);
  switch (request) {
    case DISP_IOCTL_SET_COLOR_REG:
      lines = describeColorRegisters(*static_cast<const DISPLAY_COLOR_REG_T*>(record));
      break;
    case DISP_IOCTL_SET_CCORR_COEF: {
      const auto& c = static_cast<const DISP_CCORR_COEF_T*>(record)->coef;
      char text[160];
      snprintf(text, sizeof text, "colour correction [%u %u %u] [%u %u %u] [%u %u %u]", c[0][0], c[0][1],
               c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]);
      lines.push_back(text);
      break;
    }
    case DISP_IOCTL_CCORR_EVENTCTL:
      lines.push_back(word ? "frame events on" : "frame events off");
      break;
    case DISP_IOCTL_CCORR_GET_IRQ:
    case DISP_IOCTL_GET_LCMINDEX:
      // These two add nothing and return before the lock is taken.
      return;  // waits and questions, not settings
    case DISP_IOCTL_SET_GAMMA_TABLE: {
      const auto* g = static_cast<const DISP_GAMMA_LUT_T*>(record);
      char text[120];
      snprintf(text, sizeof text, "gamma table: entry 0 = 0x%08x, entry 510 = 0x%08x", g->lut[0], g->lut[510]);
      lines.push_back(text);
      break;
    }
    case DISP_IOCTL_SET_COLOR_BYPASS:
      lines.push_back(word ? "colour engine bypassed" : "colour engine on");
      break;
    case DISP_IOCTL_SET_SPLIT_WINDOW: {
      const auto* w = static_cast<const DISP_PQ_WIN_PARAM*>(record);
      char text[120];
      snprintf(text, sizeof text, "split window: split %d, (%d, %d) - (%d, %d)", w->split_en, w->start_x,
               w->start_y, w->end_x, w->end_y);
      lines.push_back(text);
      break;
    }
    case DISP_IOCTL_OVERDRIVE_CONTROL:
      lines.push_back(static_cast<const DISP_OD_CMD*>(record)->enable ? "over-drive on" : "over-drive off");
      break;
    case DISP_IOCTL_SET_COLOR_INDEX:
      lines.push_back("colour index table (10024 bytes)");
      break;
    default:
      // Unlisted requests are logged by their decimal number.
      lines.push_back("ioctl " + std::to_string(request));
      break;
  }
  std::lock_guard<std::mutex> lock(mLock);
  mLines.insert(mLines.end(), lines.begin(), lines.end());
}

// Hands over everything logged since the last take and leaves the log empty, so each line is
// returned once.
std::vector<std::string> DeviceLog::take() {
  std::lock_guard<std::mutex> lock(mLock);
  std::vector<std::string> lines;
  lines.swap(mLines);
  return lines;
}

const std::vector<Command>& commands() {
  // The two numbers in each entry match the fewest and most words its synopsis allows: index takes
  // 2 to 4 and debug up to 64. The handlers' arrays are sized to the larger number.
  static const std::vector<Command> table = {
      {"mode", 1, 2, "mode MODE [STEP]", "picture mode: 0 standard, 1 vivid, 2 user-defined", mode},
      {"scenario", 1, 2, "scenario SCENARIO [STEP]", "display scenario (0..2 stored, others keep it)", scenario},
      {"index", 2, 4, "index INDEX LEVEL [SCENARIO [COPY]]",
       "set one level of the mode's entry (0 sharpness, 1 sat, 2 luma, 3-5 hue, 6-8 sat tones, 9 contrast, 10 "
       "brightness)",
       index},
      {"get-index", 0, 1, "get-index [SCENARIO]", "the colour index of a scenario, plain and strength-mapped",
       getIndex},
      {"feature", 2, 2, "feature ID|NAME VALUE", "a feature switch (display-color, sharpness, over-drive, ...)",
       setFeature},
      {"get-feature", 0, 1, "get-feature [ID|NAME]", "feature switches, all by default", getFeature},
      {"region", 5, 5, "region SPLIT SX SY EX EY", "the colour engine's split window", region},
      {"get-region", 0, 0, "get-region", "the stored split window", getRegion},
      {"matrix", 9, 10, "matrix M00 M01 M02 M10 M11 M12 M20 M21 M22 [STEP]",
       "the client colour matrix, row by row (1024 = unity)", matrix},
      {"gain", 3, 4, "gain R G B [STEP]", "RGB gains (1024 = unity)", gain},
      {"gamma", 0, 2, "gamma [INDEX [STEP]]", "the gamma table index (0..14), or the one in force", gamma},
      {"bluelight", 0, 2, "bluelight [on|off [STEP]]", "blue-light reduction on or off, or its state", blueLight},
      {"bluelight-strength", 1, 2, "bluelight-strength STRENGTH [STEP]", "blue-light strength (0..255 used)",
       blueLightStrength},
      {"transition", 1, 2, "transition on|off [STEPS]",
       "the transition engine (tuning module 0x30), and its step counts", transition},
      {"tuning", 2, 3, "tuning MODULE FIELD [VALUE]", "a tuning field: written with a value, read without", tuning},
      {"block", 1, 2, "block WORD [COUNT]", "words of the tuning block as another process maps it", block},
      {"debug", 0, 64, "debug [OPTIONS...]", "the service's debug commands (--bl on, --debug_level 0x4, ...)",
       debugCommands},
      {"regs", 0, 0, "regs", "the colour registers and coefficients the display holds", regs},
      {"sleep", 1, 1, "sleep MS", "wait (at most 60000 ms)", pause},
  };
  return table;
}

}  // namespace pqctl
