// The parameter declaration record, its field table and the audio type's
// declaration getters.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamInfo.h>

#include "Log.h"

// Field order of the records; on the 32-bit handset also their offsets.
static_assert(offsetof(ParamInfo, name) == 0 &&
                  offsetof(ParamInfo, dataType) < offsetof(ParamInfo, fieldInfoHash) &&
                  offsetof(ParamInfo, fieldInfoHash) < offsetof(ParamInfo, audioType),
              "ParamInfo field order");
// Compile-time checks of the member order only, for every target; reordering FieldInfo or Param
// breaks the build instead of silently moving fields.
static_assert(offsetof(FieldInfo, name) == 0 &&
                  offsetof(FieldInfo, arrayIndex) < offsetof(FieldInfo, startBit) &&
                  offsetof(FieldInfo, startBit) < offsetof(FieldInfo, endBit) &&
                  offsetof(FieldInfo, endBit) < offsetof(FieldInfo, checkListStr) &&
                  offsetof(FieldInfo, checkListStr) < offsetof(FieldInfo, paramInfo),
              "FieldInfo field order");
static_assert(offsetof(Param, name) == 0 && offsetof(Param, data) < offsetof(Param, arraySize) &&
                  offsetof(Param, arraySize) < offsetof(Param, paramInfo) &&
                  offsetof(Param, paramInfo) < offsetof(Param, paramUnit),
              "Param field order");
#if defined(__ILP32__) || defined(__arm__)
// On 32-bit targets each member here is four bytes wide, so ParamInfo's four members must sit at
// offsets 0, 4, 8 and 12 with no padding between them.
static_assert(offsetof(ParamInfo, dataType) == 4 && offsetof(ParamInfo, fieldInfoHash) == 8 &&
                  offsetof(ParamInfo, audioType) == 12,
              "ParamInfo 32-bit layout");
static_assert(offsetof(FieldInfo, arrayIndex) == 4 && offsetof(FieldInfo, startBit) == 8 &&
                  offsetof(FieldInfo, endBit) == 12 && offsetof(FieldInfo, checkListStr) == 16 &&
                  offsetof(FieldInfo, paramInfo) == 20,
              "FieldInfo 32-bit layout");
static_assert(offsetof(Param, data) == 4 && offsetof(Param, arraySize) == 8 &&
                  offsetof(Param, paramInfo) == 12 && offsetof(Param, paramUnit) == 16,
              "Param 32-bit layout");
#endif

extern "C" {

// calloc zeroes the record, so fieldInfoHash starts as an empty (null) uthash table. A null name
// is stored as an empty string so that name is never null; loadParam relies on this when it takes
// strlen of it for the hash key.
ParamInfo* paramInfoCreate(const char* name, int dataType, AudioType* audioType) {
  ParamInfo* paramInfo = (ParamInfo*)calloc(1, sizeof(ParamInfo));
  paramInfo->name = strdup(name ? name : "");
  paramInfo->dataType = dataType;
  paramInfo->audioType = audioType;
  return paramInfo;
}

// HASH_ITER keeps the following record in tmp, so the current field can be unlinked and freed
// without breaking the walk. Every field is released before the name and the record itself.
void paramInfoRelease(ParamInfo* paramInfo) {
  if (paramInfo == nullptr) return;
  FieldInfo *field, *tmp;
  HASH_ITER(hh, paramInfo->fieldInfoHash, field, tmp) {
    HASH_DEL(paramInfo->fieldInfoHash, field);
    fieldInfoRelease(field);
  }
  free(paramInfo->name);
  free(paramInfo);
}

// Returns 0 both for a null record and for a record with no fields, so callers cannot tell these
// two cases apart from the result.
size_t paramInfoGetNumOfFieldInfo(ParamInfo* paramInfo) {
  if (paramInfo == nullptr) {
    ERR_LOG("%s(), paramInfo is NULL!\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(paramInfo->fieldInfoHash);
}

// Walks hh.next from the head, which follows the order in which loadField added the fields. Index
// 0 is the first field added. With three fields, index 3 takes three steps and ends on null, so an
// out-of-range index yields null. Each call costs O(index).
FieldInfo* paramInfoGetFieldInfoByIndex(ParamInfo* paramInfo, size_t index) {
  if (paramInfo == nullptr) {
    ERR_LOG("%s(), paramInfo is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  FieldInfo* field = paramInfo->fieldInfoHash;
  for (size_t i = 0; field != nullptr && i < index; i++) field = (FieldInfo*)field->hh.next;
  return field;
}

// Exact, case-sensitive key lookup. Unlike a null paramInfo, a null fieldName returns null without
// logging.
FieldInfo* paramInfoGetFieldInfoByName(ParamInfo* paramInfo, const char* fieldName) {
  if (paramInfo == nullptr) {
    ERR_LOG("%s(), paramInfo is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  if (fieldName == nullptr) return nullptr;
  FieldInfo* field = nullptr;
  HASH_FIND_STR(paramInfo->fieldInfoHash, fieldName, field);
  return field;
}

// Counts the entries added to paramInfoHash by loadParam; a null audioType also gives 0.
size_t audioTypeGetNumOfParamInfo(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(audioType->paramInfoHash);
}

// Same walk as for fields, in the order loadParam added the parameters; an index at or past the
// count yields null.
ParamInfo* audioTypeGetParamInfoByIndex(AudioType* audioType, size_t index) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  ParamInfo* info = audioType->paramInfoHash;
  for (size_t i = 0; info != nullptr && i < index; i++) info = (ParamInfo*)info->hh.next;
  return info;
}

// Unlike the field lookup, a null paramName is logged, and the message includes the audio type's
// name.
ParamInfo* audioTypeGetParamInfoByName(AudioType* audioType, const char* paramName) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (paramName == nullptr) {
    ERR_LOG("%s(), AudioType = %s, paramName is NULL\n", __FUNCTION__, audioType->name);
    return nullptr;
  }
  ParamInfo* info = nullptr;
  HASH_FIND_STR(audioType->paramInfoHash, paramName, info);
  return info;
}

}  // extern "C"
