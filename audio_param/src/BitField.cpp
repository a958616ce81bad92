// Reading and writing a bit field inside one element of an integer array.
#include <stdint.h>

#include <paramvault/ParamInfo.h>

#include "DataType.h"
#include "Log.h"

namespace {

// The checks shared by read and write; messages at warning (read) or error
// (write) level. On success the row of the parameter's type and the mask of
// the field's width.
bool checkField(Param* param, FieldInfo* field, bool write, const char* fun, const pv::TypeRow** row,
                uint32_t* mask) {
  // The FIELD_LOG macro uses these two values and is undefined after the checks, so it cannot leak
  // into the code below.
  const int prio = write ? ANDROID_LOG_ERROR : ANDROID_LOG_WARN;
  const int level = write ? 3 : 2;
#define FIELD_LOG(...) PV_LOG_AT(level, prio, __VA_ARGS__)
  if (param == nullptr || field == nullptr) {
    FIELD_LOG("%s(), param is NULL\n", fun);
    return false;
  }
  // An index is rejected unless it is below arraySize, and param data must be present.
  if (field->arrayIndex >= param->arraySize || param->data == nullptr) {
    FIELD_LOG("%s(), Param's array size is less than field index. (param=%s, field index=%zu >= array "
              "size=%zu)\n",
              fun, param->name, field->arrayIndex, param->arraySize);
    return false;
  }
  if (field->startBit < 0) {
    FIELD_LOG("%s(), The startBit < 0 (param=%s, startBit=%d)\n", fun, param->name, field->startBit);
    return false;
  }
  // A field must fit one 32-bit element, so endBit may be at most 31.
  if (field->endBit >= 32) {
    FIELD_LOG("%s(), The startBit >= 32 (param=%s, endBit=%d)\n", fun, param->name, field->endBit);
    return false;
  }
  int type = param->paramInfo ? param->paramInfo->dataType : TYPE_UNKNOWN;
  *row = pv::typeRow(type);
  if (!pv::isIntArray(*row)) {
    FIELD_LOG(write ? "%s(), Param is not array type, cannot query field value (param=%s, type=%s)\n"
                    : "%s(), Param didn't support field info (param=%s, type=%s)\n",
              fun, param->name, paramDataTypeToStr(type));
    return false;
  }
  // The field must also fit the element type's width. For example, with a 2-byte element type,
  // endBit 16 fails because 16 >= 2*8.
  if (field->startBit > field->endBit || (size_t)field->endBit >= (*row)->width * 8) {
    FIELD_LOG("%s(), Field's bit information is not match param type. (param=%s, start bit=%d, end "
              "bit=%d)\n",
              fun, param->name, field->startBit, field->endBit);
    return false;
  }
#undef FIELD_LOG
  // Example: startBit 4, endBit 7 gives width 4 and mask 0xF. The full-width case, bits 0..31,
  // takes UINT32_MAX because shifting 1u by 32 is undefined in C.
  int width = field->endBit - field->startBit + 1;
  *mask = width >= 32 ? UINT32_MAX : (1u << width) - 1;
  return true;
}

}  // namespace

extern "C" {

int paramGetFieldVal(Param* param, FieldInfo* fieldInfo, unsigned int* val) {
  const pv::TypeRow* row = nullptr;
  uint32_t mask = 0;
  if (!checkField(param, fieldInfo, false, __FUNCTION__, &row, &mask)) return 0;
  // Example: element 0xABCD with bits 4..7 gives (0xABCD >> 4) & 0xF = 0xC. A null val still
  // returns 1 after the checks.
  uint32_t elem = pv::elemGetBits(param->data, row->width, fieldInfo->arrayIndex);
  if (val != nullptr) *val = (elem >> fieldInfo->startBit) & mask;
  return 1;
}

int paramSetFieldVal(Param* param, FieldInfo* fieldInfo, unsigned int val) {
  const pv::TypeRow* row = nullptr;
  uint32_t mask = 0;
  if (!checkField(param, fieldInfo, true, __FUNCTION__, &row, &mask)) return 0;
  uint32_t elem = pv::elemGetBits(param->data, row->width, fieldInfo->arrayIndex);
  // Only the field's bits are cleared and refilled, and high bits of val beyond the width are
  // dropped. For example, 0x1F written to a 4-bit field stores 0xF.
  elem = (elem & ~(mask << fieldInfo->startBit)) | ((val & mask) << fieldInfo->startBit);
  pv::elemSetBits(param->data, row->width, fieldInfo->arrayIndex, elem);
  return 1;
}

}  // extern "C"
