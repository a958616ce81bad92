// The bit-field declaration record and its check list.
#include <stdlib.h>
#include <string.h>

#include <utstring.h>

#include <paramvault/ParamInfo.h>

#include "DataType.h"
#include "Log.h"

namespace {
// The widest field whose every value utilGenCheckList names (65536 pairs).
constexpr int kMaxCheckListBits = 16;
}  // namespace

extern "C" {

// Name and check list are copied (null becomes ""), while paramInfo is only stored;
// fieldInfoRelease frees the two copies and leaves paramInfo alone.
FieldInfo* fieldInfoCreate(const char* fieldName, size_t arrayIndex, int startBit, int endBit,
                           const char* checkList, ParamInfo* paramInfo) {
  FieldInfo* field = (FieldInfo*)calloc(1, sizeof(FieldInfo));
  field->name = strdup(fieldName ? fieldName : "");
  field->arrayIndex = arrayIndex;
  field->startBit = startBit;
  field->endBit = endBit;
  field->checkListStr = strdup(checkList ? checkList : "");
  field->paramInfo = paramInfo;
  return field;
}

void fieldInfoRelease(FieldInfo* fieldInfo) {
  if (fieldInfo == nullptr) return;
  free(fieldInfo->name);
  free(fieldInfo->checkListStr);
  free(fieldInfo);
}

// checkListStr holds value,name pairs; for "0,off,1,on" and checkName "on", the loop reads value
// "1", then name "on", and stores 1.
int fieldInfoGetCheckListValue(FieldInfo* fieldInfo, const char* checkName, unsigned int* checkVal) {
  if (fieldInfo == nullptr) {
    ERR_LOG("%s(), fieldInfo is NULL\n", __FUNCTION__);
    return 0;
  }
  if (checkName == nullptr) {
    ERR_LOG("%s(), checkName is NULL\n", __FUNCTION__);
    return 0;
  }
  if (checkVal == nullptr) {
    ERR_LOG("%s(), checkVal is NULL\n", __FUNCTION__);
    return 0;
  }
  // strtok_r writes terminators into its input, so it works on a copy and the stored list stays
  // intact.
  char* copy = strdup(fieldInfo->checkListStr ? fieldInfo->checkListStr : "");
  char* save = nullptr;
  // strtok_r treats a run of commas as one separator, so an empty entry moves the pairing of
  // values and names that follow it.
  for (char* val = strtok_r(copy, ",", &save); val != nullptr; val = strtok_r(nullptr, ",", &save)) {
    char* name = strtok_r(nullptr, ",", &save);
    if (name == nullptr) {  // a value without a name ends the list
      free(copy);
      return 0;
    }
    if (strcmp(name, checkName) == 0) {
      uint32_t v = 0;
      pv::parseULong32(val, &v);
      *checkVal = v;
      free(copy);
      return 1;
    }
  }
  free(copy);
  ERR_LOG("%s(), Cannot parse valStr\n", __FUNCTION__);
  return 0;
}

char* utilGenCheckList(int bits) {
  // Every value of a wider field would make a list of gigabytes.
  if (bits > kMaxCheckListBits) {
    ERR_LOG("%s(), bits = %d is more than %d\n", __FUNCTION__, bits, kMaxCheckListBits);
    return nullptr;
  }
  // A field of 2 bits gives count 4 and "0,0,1,1,2,2,3,3"; a width of 0 or less gives the single
  // pair "0,0".
  const int count = bits > 0 ? 1 << bits : 1;
  UT_string* s;
  utstring_new(s);
  for (int v = 0; v < count; v++) {
    utstring_printf(s, v == 0 ? "%d,%d" : ",%d,%d", v, v);
  }
  // Only the UT_string holder is freed; its character buffer is returned, and the caller owns it.
  char* text = utstring_body(s);
  free(s);
  return text;
}

}  // extern "C"
