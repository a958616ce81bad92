// The parameter units and the parameter tree of a data file.
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamUnit.h>

#include "XmlRecord.h"
#include "Log.h"
#include "XmlAttr.h"
#include "ParamUnitXml.h"

namespace {

// These are the function names given in the loaders' log lines, so warnings from loadUnit and
// loadTreeEntry carry them instead of the helpers' own names.
constexpr const char* kUnitFun = "audioTypeLoadParamUnitHash";
constexpr const char* kTreeFun = "audioTypeLoadParamTreeHash";

// A "param_id" as strtoul with base 0 reads it, but only a whole unsigned
// 32-bit number: text that strtoul would silently turn into 0 (or wrap) would
// merge unrelated records under one id.
bool parseParamId(const char* text, int* id) {
  // A leading digit is required. This rejects empty text, signs and leading spaces that strtoull
  // would accept, e.g. "-1" or " 5".
  if (text == nullptr || !isdigit((unsigned char)text[0])) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(text, &end, 0);
  // Rejects overflow of the 64-bit parse, trailing characters, and values past 32 bits. Under base
  // 0, "0x10" gives 16 and "010" gives 8, while "12ab" and "4294967296" fail.
  if (errno == ERANGE || *end != '\0' || v > UINT32_MAX) return false;
  *id = (int)(uint32_t)v;
  return true;
}

void loadUnit(AudioType* audioType, xmlNode* node) {
  XmlAttr idText(node, "param_id");
  int id = 0;
  if (!parseParamId(idText.str(), &id)) {
    WARN_LOG("%s(), Invalid ParamUnit param_id = %s, skipped\n", kUnitFun, idText.shown());
    return;
  }
  ParamUnit* existing = nullptr;
  HASH_FIND_INT(audioType->paramUnitHash, &id, existing);
  if (existing != nullptr) {
    // A second unit under one id could never be found reliably; the first one stays.
    WARN_LOG("%s(), Duplicated ParamUnit param_id = %d, skipped\n", kUnitFun, id);
    return;
  }
  // This runs only after the id checks, so a skipped record builds no Params. A record whose
  // Params are all invalid still yields a unit with an empty hash.
  Param* paramHash = audioTypeGetParamHash(audioType, node);
  ParamUnit* unit = paramUnitCreate(audioType, id, paramHash);
  HASH_ADD_INT(audioType->paramUnitHash, paramId, unit);
  DEBUG_LOG("%s(), Add ParamHash to ParamUnit hash. (id=%d, param = %p)\n", kUnitFun, id,
            (void*)paramHash);
}

// A tree entry needs a path and a valid id, but not an existing unit. An id with no unit is still
// added; it just takes no count.
void loadTreeEntry(AudioType* audioType, xmlNode* node) {
  XmlAttr idText(node, "param_id");
  XmlAttr path(node, "path");
  int id = 0;
  if (!path.present() || !parseParamId(idText.str(), &id)) {
    WARN_LOG("%s(), Invalid ParamTree item! (path=%s, param_id=%s)\n", kTreeFun, path.shown(),
             idText.shown());
    return;
  }
  ParamTree* existing = nullptr;
  HASH_FIND_STR(audioType->paramTreeHash, path.str(), existing);
  if (existing != nullptr) {
    // One path maps to one unit; the first entry stays.
    WARN_LOG("%s(), Duplicated ParamTree path = \"%s\" (param_id=%s), skipped\n", kTreeFun, path.str(),
             idText.str());
    return;
  }
  ParamTree* entry = paramTreeCreate(id, path.str());
  // The key points at the entry's own categoryPath, so it lives as long as the entry.
  HASH_ADD_KEYPTR(hh, audioType->paramTreeHash, entry->categoryPath, strlen(entry->categoryPath), entry);
  DEBUG_LOG("%s(), Add param to ParamTree hash, path=\"%s\", paramId = %d\n", kTreeFun, entry->categoryPath,
            id);
  ParamUnit* unit = nullptr;
  HASH_FIND_INT(audioType->paramUnitHash, &id, unit);
  // Only units already in paramUnitHash are counted, so units must load before the tree. Two paths
  // naming id 3 leave unit 3, which calloc started at 0, with refCount 2.
  if (unit != nullptr) unit->refCount++;
}

}  // namespace

// A Param record becomes a Param only if it has both name and value, its name is declared in the
// audio type's paramInfoHash, and that name has not been seen yet. Returns nullptr when none
// qualify or when either argument is null.
extern "C" Param* audioTypeGetParamHash(AudioType* audioType, xmlNode* paramUnitNode) {
  if (audioType == nullptr || paramUnitNode == nullptr) return nullptr;
  Param* paramHash = nullptr;
  for (xmlNode* n = xmlFirstRecord(paramUnitNode, ELEM_PARAM); n != nullptr;
       n = xmlNextRecord(n, ELEM_PARAM)) {
    XmlAttr name(n, "name");
    XmlAttr value(n, "value");
    if (!name.present() || !value.present()) {
      WARN_LOG("%s(), Invalid paramName = %s, paramValue = %s", __FUNCTION__, name.shown(), value.shown());
      continue;
    }
    ParamInfo* info = nullptr;
    HASH_FIND_STR(audioType->paramInfoHash, name.str(), info);
    if (info == nullptr) {
      WARN_LOG("%s(), Invalid paramName = %s", __FUNCTION__, name.str());
      continue;
    }
    Param* existing = nullptr;
    HASH_FIND_STR(paramHash, name.str(), existing);
    if (existing != nullptr) {
      // A name holds one value; the first one stays.
      WARN_LOG("%s(), Duplicated paramName = %s, skipped", __FUNCTION__, name.str());
      continue;
    }
    Param* param = paramCreate(name.str(), info, value.str());
    HASH_ADD_KEYPTR(hh, paramHash, param->name, strlen(param->name), param);
    DEBUG_LOG("%s(), Add param (name = %s, value = %s) to paramHash(0x%p)\n", __FUNCTION__, name.str(),
              value.str(), (void*)paramHash);
  }
  return paramHash;
}

// Bad or duplicate records are skipped with a warning, so the result is 1 whatever the file holds.
int audioTypeLoadParamUnits(AudioType* audioType, xmlNode* poolElem) {
  for (xmlNode* n = xmlFirstRecord(poolElem, ELEM_PARAM_UNIT); n != nullptr;
       n = xmlNextRecord(n, ELEM_PARAM_UNIT)) {
    loadUnit(audioType, n);
  }
  return 1;
}

int audioTypeLoadParamTree(AudioType* audioType, xmlNode* treeElem) {
  for (xmlNode* n = xmlFirstRecord(treeElem, ELEM_PARAM); n != nullptr;
       n = xmlNextRecord(n, ELEM_PARAM)) {
    loadTreeEntry(audioType, n);
  }
  return 1;
}
