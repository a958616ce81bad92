// Tuning-field requests for the blue-light and transition engines (modules
// 0x10 and 0x30) and their input and output buffers (0x11, 0x12, 0x31, 0x32).
#define LOG_TAG "PQ"
#include "EngineTuning.h"

#include <log/log.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// The one error code every refused request returns: a mode out of range, a field outside the
// buffer or misaligned, a buffer not in the needed mode, or an engine that turns the field down.
constexpr int kEOVERFLOW = -75;
// A field number that names the buffer's mode word instead of a byte offset; kApplyField with
// value 0 only asks for a frame event.
constexpr int kModeField = 0xFFFF;
constexpr int kApplyField = 0xFFFE;

constexpr int kBlueLightModule = 0x10;
constexpr int kTransitionModule = 0x30;

// A buffer module and the names its log lines carry.
struct BufferModule {
  int module;
  EngineBuffer buffer;
  size_t size;
  const char* modeName;       // "[PQ_SERVICE] <modeName>change tuning mode to %d\n"
  const char* engineName;     // "[PQ_SERVICE] <engineName>: Not overwritten mode: %d\n"
  const char* overwriteName;  // "<overwriteName> overwrite [0x%x] = %d\n"
  const char* readName;       // "[PQ_SERVICE] <readName>: Not reading mode: %d\n"
};
// The four buffer modules, looked up by module number; modules 0x10 and 0x30 are not here and go
// to the engines themselves.
const BufferModule kBufferModules[] = {
    {0x11, BLUE_LIGHT_INPUT, BLUE_LIGHT_BUFFER_SIZE, "Blue-light input ", "Blue-light",
     "[PQ_SERVICE] Blue-light input", "Blue-light input"},
    {0x12, BLUE_LIGHT_OUTPUT, BLUE_LIGHT_BUFFER_SIZE, "Blue-light output ", "Blue-light",
     "[PQ_SERVICE] Blue-light output", "Blue-light output"},
    {0x31, TRANSITION_INPUT, TRANSITION_BUFFER_SIZE, "Transition: input ", "Transition",
     "[PQ_SEVICE] Transition: input", "Transition input"},
    {0x32, TRANSITION_OUTPUT, TRANSITION_BUFFER_SIZE, "Transition: output ", "Transition",
     "[PQ_SERVICE] Transition: output", "Transition output"},
};

// Linear search; nullptr means the module is an engine module or unknown, and callers take the
// engine path.
const BufferModule* bufferModule(int module) {
  auto it = std::find_if(std::begin(kBufferModules), std::end(kBufferModules),
                         [module](const BufferModule& m) { return m.module == module; });
  return it == std::end(kBufferModules) ? nullptr : &*it;
}

// A word-aligned byte offset inside the buffer; a negative field never passes.
bool wordInBuffer(int field, size_t size) {
  // The unsigned cast turns a negative field into a huge value that fails the size test. For a
  // 592-byte blue-light buffer, field 588 passes (word 147), 592 fails, and 2 fails alignment.
  return static_cast<unsigned>(field) < size && field % 4 == 0;
}

}  // namespace

// Before the first mode change there is no buffer, and the stage's registers pass untouched, as
// they also do in off mode. `size` must not exceed the buffer's bytes; the callers pass the sizes
// the static_asserts tie to the buffer sizes.
void EngineTuningBuffer::pass(void* regs, size_t size) {
  if (!words) return;
  if (mode == ENGINE_TUNING_OVERWRITE) {
    memcpy(regs, words.get(), size);
  } else if (mode == ENGINE_TUNING_READ_OUT) {
    memcpy(words.get(), regs, size);
  }
}

bool PictureQuality::engineTuningModule(int module) {
  // True for the two engine modules and the four buffer modules.
  return module == kBlueLightModule || module == kTransitionModule || bufferModule(module) != nullptr;
}

int PictureQuality::setEngineTuningField(int module, int field, int value) {
  if (const BufferModule* m = bufferModule(module)) {
    PQLock lock(&m_lock);
    EngineTuningBuffer& b = m_engineBuffers[m->buffer];
    if (field == kModeField) {
      // Allocated before the range check, so a rejected mode still leaves a zeroed buffer behind.
      if (!b.words) b.words.reset(new uint32_t[m->size / 4]());
      // Only 0, 1 and 2 pass; a negative value becomes huge when cast and fails, e.g. value 3 or
      // -1 returns kEOVERFLOW with the mode unchanged.
      if (static_cast<unsigned>(value) > ENGINE_TUNING_OVERWRITE) return kEOVERFLOW;
      b.mode = static_cast<uint32_t>(value);
      // pass() fills a read-out buffer only when a frame is calculated, and this turns the events
      // on so that one comes.
      if (b.mode == ENGINE_TUNING_READ_OUT) enablePQEvent(true);  // the next frame fills it
      ALOGD("[PQ_SERVICE] %schange tuning mode to %d\n", m->modeName, value);
      return 0;
    }
    // An apply with any other value falls through and fails, since 0xFFFE is beyond either buffer.
    if (field == kApplyField && value == 0) {
      enablePQEvent(true);
      return 0;
    }
    // Word writes are refused outside overwrite mode; an overwritten word reaches the engine at
    // the next frame through pass().
    if (b.mode != ENGINE_TUNING_OVERWRITE || !b.words) {
      ALOGD("[PQ_SERVICE] %s: Not overwritten mode: %d\n", m->engineName, b.mode);
      return kEOVERFLOW;
    }
    if (!wordInBuffer(field, m->size)) return kEOVERFLOW;
    // The field is a byte offset: field 0x24 sets word 9.
    b.words[field / 4] = static_cast<uint32_t>(value);
    ALOGD("%s overwrite [0x%x] = %d\n", m->overwriteName, field, value);
    return 0;
  }

  // The engines have no mode word, so writing it is accepted and does nothing.
  if (field == kModeField) return 0;
  if (field == kApplyField && value == 0) {
    PQLock lock(&m_lock);
    enablePQEvent(true);
    return 0;
  }
  // Under the lock: the worker runs the engines while it holds it.
  PQLock lock(&m_lock);
  bool done;
  if (module == kBlueLightModule) {
    done = m_BluLightDefender->setTuningField(field, static_cast<unsigned>(value));
  } else {
    ALOGD("[PQ_SERVICE] Transition : set field 0x%x = 0x%x\n", field, value);
    done = m_TransitionProcess->setTuningField(field, static_cast<unsigned>(value));
  }
  return done ? 0 : kEOVERFLOW;
}

int PictureQuality::getEngineTuningField(int module, int field, int* value) {
  if (const BufferModule* m = bufferModule(module)) {
    PQLock lock(&m_lock);
    const EngineTuningBuffer& b = m_engineBuffers[m->buffer];
    if (field == kModeField) {
      *value = static_cast<int>(b.mode);
      return 0;
    }
    if (!b.words) {
      ALOGD("[PQ_SERVICE] %s: Not reading mode: %d\n", m->readName, b.mode);
      *value = 0;
      return kEOVERFLOW;
    }
    if (!wordInBuffer(field, m->size)) {
      *value = 0;
      return kEOVERFLOW;
    }
    *value = static_cast<int>(b.words[field / 4]);
    return 0;
  }

  // Leaves *value as the caller set it.
  if (field == kModeField) return 0;
  PQLock lock(&m_lock);
  unsigned word = 0;
  bool done = module == kBlueLightModule ? m_BluLightDefender->getTuningField(field, &word)
                                         : m_TransitionProcess->getTuningField(field, &word);
  *value = done ? static_cast<int>(word) : 0;
  return done ? 0 : kEOVERFLOW;
}

void PictureQuality::dumpTransitionRegisters(const char* title, const TPQTransitionInput* regs,
                                             int kind) {
  // Only kinds 1 (input) and 2 (output) are dumped, and only while debug bit 0x04 is set.
  if ((kind != 1 && kind != 2) || !(m_debugLevel & 0x04)) return;
  dumpColorRegisters(title, const_cast<TPQTransitionInput*>(regs));
  ALOGD("[PQ_SERVICE] Transition: bl:%d", regs->backlight);
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
