// The parameter and field declarations of a description file.
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamInfo.h>

#include "XmlRecord.h"
#include "DataType.h"
#include "Log.h"
#include "XmlAttr.h"
#include "ParamInfoXml.h"

namespace {

// Every message carries the public entry point's name rather than the name of the helper that
// raised it.
constexpr const char* kFun = "audioTypeLoadParamFieldInfoHash";
constexpr const char* kElemField = "Field";

// "start,end": pieces after the second are ignored.
bool parseBits(const char* bitText, int* startBit, int* endBit) {
  // strtok_r writes nul bytes into the string it splits, so it works on a copy and the attribute's
  // own text stays unchanged. "3,7" gives start 3 and end 7, and "3,7,9" drops the 9.
  char* copy = strdup(bitText);
  char* save = nullptr;
  const char* startStr = strtok_r(copy, ",", &save);
  // The end token is only requested once a start token exists. Because strtok_r skips leading
  // commas, ",7" yields the start "7" and no end, and fails with the end-bit message.
  const char* endStr = startStr ? strtok_r(nullptr, ",", &save) : nullptr;
  bool ok = false;
  uint32_t start = 0, end = 0;
  if (startStr == nullptr) {
    ERR_LOG("%s(), No start bit string", kFun);
  } else if (endStr == nullptr) {
    ERR_LOG("%s(), No end bit string", kFun);
  } else if (!pv::parseULong32(startStr, &start)) {
    ERR_LOG("%s(), Cannot convert \"%s\" to startBit!\n", kFun, bitText);
  } else if (!pv::parseULong32(endStr, &end)) {
    ERR_LOG("%s(), Cannot convert \"%s\" to endBit!\n", kFun, bitText);
  } else {
    *startBit = (int)start;
    *endBit = (int)end;
    ok = true;
  }
  // The copy is freed on every path; startBit and endBit are written only on success.
  free(copy);
  return ok;
}

// Reads name, array_index and bit in that order; the first one missing or unparsable logs and
// skips this field only. check_list is optional and defaults to an empty string.
void loadField(ParamInfo* paramInfo, xmlNode* node) {
  XmlAttr name(node, "name");
  if (!name.present()) {
    ERR_LOG("%s(), Cannot find the fieldName\n", kFun);
    return;
  }
  XmlAttr index(node, "array_index");
  if (!index.present()) {
    ERR_LOG("%s(), Cannot find the array_index\n", kFun);
    return;
  }
  uint32_t arrayIndex = 0;
  if (!pv::parseULong32(index.str(), &arrayIndex)) {
    ERR_LOG("%s(), Cannot convert \"%s\" to array_index!\n", kFun, index.str());
    return;
  }
  XmlAttr bit(node, "bit");
  if (!bit.present()) {
    ERR_LOG("%s(), Cannot find the fieldBit\n", kFun);
    return;
  }
  int startBit = 0, endBit = 0;
  if (!parseBits(bit.str(), &startBit, &endBit)) return;
  XmlAttr checkList(node, "check_list");
  const char* checkListStr = checkList.present() ? checkList.str() : "";
  // The bits were parsed as unsigned 32-bit values and then cast to int, so this rejects any value
  // that came out negative after the cast.
  if (startBit < 0 || endBit < 0) {
    ERR_LOG("%s(), Cannot create field information. (name=%s, arrayIndex=%zu, startBit=%d, endBit=%d, "
            "fieldCheckList=%s)\n",
            kFun, name.str(), (size_t)arrayIndex, startBit, endBit, checkListStr);
    return;
  }
  FieldInfo* field = fieldInfoCreate(name.str(), arrayIndex, startBit, endBit, checkListStr, paramInfo);
  // The key points at field->name, which the record owns, so the key lives exactly as long as the
  // entry.
  HASH_ADD_KEYPTR(hh, paramInfo->fieldInfoHash, field->name, strlen(field->name), field);
  DEBUG_LOG("%s(), Add FieldInfo to fieldInfoHash hash. (name=%s, arrayIndex=%zu, bit[%d,%d], check_list = "
            "%s, hash size=%zu)\n",
            kFun, field->name, field->arrayIndex, startBit, endBit, field->checkListStr,
            (size_t)HASH_COUNT(paramInfo->fieldInfoHash));
}

// Needs both name and type, or the whole Param, children included, is skipped. The ParamInfo is
// hashed before its fields are read, so it stays in the table even if every field fails.
void loadParam(AudioType* audioType, xmlNode* node) {
  XmlAttr name(node, "name");
  if (!name.present()) {
    ERR_LOG("%s(), Cannot find the paramName\n", kFun);
    return;
  }
  XmlAttr type(node, "type");
  if (!type.present()) {
    ERR_LOG("%s(), Cannot find the paramType\n", kFun);
    return;
  }
  int dataType = paramDataTypeToEnum(type.str());
  if (dataType == TYPE_UNKNOWN) dataType = TYPE_STR;  // unknown names fall back to string
  ParamInfo* info = paramInfoCreate(name.str(), dataType, audioType);
  HASH_ADD_KEYPTR(hh, audioType->paramInfoHash, info->name, strlen(info->name), info);
  DEBUG_LOG("%s(), Add ParamInfo to paramInfoHash hash. (name=%s, type = %x)\n", kFun, info->name,
            (unsigned)dataType);
  // Each Field child is loaded on its own; a bad one is skipped without dropping its siblings or
  // the parameter.
  for (xmlNode* f = xmlFirstRecord(node, kElemField); f != nullptr;
       f = xmlNextRecord(f, kElemField)) {
    loadField(info, f);
  }
}

}  // namespace

// Always returns 1: a malformed Param or Field is logged and skipped and never fails the load.
int audioTypeLoadParamInfo(AudioType* audioType, xmlNode* paramUnitElem) {
  for (xmlNode* p = xmlFirstRecord(paramUnitElem, ELEM_PARAM); p != nullptr;
       p = xmlNextRecord(p, ELEM_PARAM)) {
    loadParam(audioType, p);
  }
  return 1;
}

// Each entry is unlinked before it is released, so paramInfoHash ends empty (null) and the
// declarations can be loaded again.
void audioTypeReleaseParamInfo(AudioType* audioType) {
  ParamInfo *info, *tmp;
  HASH_ITER(hh, audioType->paramInfoHash, info, tmp) {
    HASH_DEL(audioType->paramInfoHash, info);
    paramInfoRelease(info);
  }
}
