// The parameter unit record: creation, deep copy, release and its getters.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamUnit.h>

#include "Log.h"

// Compilation stops if paramId leaves the start of ParamUnit or if refCount, audioType and
// paramHash change their relative order; the second assertion does the same for categoryPath at
// the start of ParamTree.
static_assert(offsetof(ParamUnit, paramId) == 0 &&
                  offsetof(ParamUnit, refCount) < offsetof(ParamUnit, audioType) &&
                  offsetof(ParamUnit, audioType) < offsetof(ParamUnit, paramHash),
              "ParamUnit field order");
static_assert(offsetof(ParamTree, categoryPath) == 0 && offsetof(ParamTree, paramId) > 0,
              "ParamTree field order");

extern "C" {

// The unit comes zeroed from calloc, so refCount starts at 0 and the unit sits in no table. Each
// Param of the given hash gets its paramUnit pointed back at the new unit, which is how
// paramUnitClone rebinds cloned Params.
ParamUnit* paramUnitCreate(AudioType* audioType, int paramId, Param* paramHash) {
  ParamUnit* paramUnit = (ParamUnit*)calloc(1, sizeof(ParamUnit));
  paramUnit->paramId = paramId;
  paramUnit->audioType = audioType;
  paramUnit->paramHash = paramHash;
  for (Param* p = paramHash; p != nullptr; p = (Param*)p->hh.next) {
    p->paramUnit = paramUnit;
  }
  return paramUnit;
}

// The source is walked in insertion order and each copy is appended, so index lookups on the copy
// see the same order. Each copy owns its strdup'd name, which is also its hash key. A copy's
// paramUnit still names the source's unit until paramUnitCreate rebinds it.
Param* paramHashClone(Param* paramHash) {
  if (paramHash == nullptr) {
    ERR_LOG("%s(), paramHash is NULL\n", __FUNCTION__);
    return nullptr;
  }
  Param* copyHash = nullptr;
  for (Param* p = paramHash; p != nullptr; p = (Param*)p->hh.next) {
    Param* copy = (Param*)calloc(1, sizeof(Param));
    copy->name = strdup(p->name);
    copy->paramInfo = p->paramInfo;
    copy->paramUnit = p->paramUnit;
    // A value that never converted stays without data.
    if (p->data != nullptr) paramSetupDataInfoByVal(copy, p->data, p->arraySize);
    HASH_ADD_KEYPTR(hh, copyHash, copy->name, strlen(copy->name), copy);
  }
  return copyHash;
}

ParamUnit* paramUnitClone(ParamUnit* paramUnit) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), Original ParamUnit is NULL\n", __FUNCTION__);
    return nullptr;
  }
  // An empty source hash yields a unit with no Params.
  Param* paramHash = paramUnit->paramHash ? paramHashClone(paramUnit->paramHash) : nullptr;
  ParamUnit* copy = paramUnitCreate(paramUnit->audioType, paramUnit->paramId, paramHash);
  // The clone keeps the original's reference count instead of 0. For example, a unit counted by
  // three tree paths gives a clone with refCount 3.
  copy->refCount = paramUnit->refCount;
  return copy;
}

// Every Param is unlinked and passed to paramRelease before the unit is freed. Taking the unit out
// of its audio type's paramUnitHash is left to the caller, as releaseUnitsAndTree does with
// HASH_DEL first.
void paramUnitRelease(ParamUnit* paramUnit) {
  if (paramUnit == nullptr) return;
  Param *p, *tmp;
  HASH_ITER(hh, paramUnit->paramHash, p, tmp) {
    HASH_DEL(paramUnit->paramHash, p);
    paramRelease(p);
  }
  free(paramUnit);
}

size_t paramUnitGetNumOfParam(ParamUnit* paramUnit) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL!\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(paramUnit->paramHash);
}

// Walks hh.next from the head, so the cost grows with index. An index at or past the count returns
// nullptr, e.g. index 3 of a unit with 3 Params.
Param* paramUnitGetParamByIndex(ParamUnit* paramUnit, size_t index) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  Param* p = paramUnit->paramHash;
  for (size_t i = 0; p != nullptr && i < index; i++) p = (Param*)p->hh.next;
  return p;
}

Param* paramUnitGetParamByName(ParamUnit* paramUnit, const char* paramName) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  INFO_LOG("%s(), AudioType = %s, name = %s\n", __FUNCTION__,
           paramUnit->audioType ? paramUnit->audioType->name : "NULL", paramName ? paramName : "NULL");
  if (paramName == nullptr) return nullptr;
  Param* param = nullptr;
  HASH_FIND_STR(paramUnit->paramHash, paramName, param);
  // The value dump and its debug line run only when appDebugLevel reads 0; the lookup result is
  // returned either way.
  if (param != nullptr && __atomic_load_n(&appDebugLevel, __ATOMIC_RELAXED) == 0) {
    utilShowParamValue(param);
    DEBUG_LOG("%s(), name = %s, param data = 0x%p, size = %zu\n", __FUNCTION__, paramName, param->data,
              param->arraySize);
  }
  return param;
}

// Looks the name up in the audio type's paramInfoHash, not among the unit's own values, so it can
// succeed for a name the unit holds no Param for. A null audioType or name gives nullptr.
ParamInfo* paramUnitGetParamInfo(ParamUnit* paramUnit, const char* paramName) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  ParamInfo* info = nullptr;
  if (paramUnit->audioType != nullptr && paramName != nullptr) {
    HASH_FIND_STR(paramUnit->audioType->paramInfoHash, paramName, info);
  }
  return info;
}

FieldInfo* paramUnitGetFieldInfo(ParamUnit* paramUnit, const char* paramName, const char* fieldName) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  ParamInfo* info = paramUnitGetParamInfo(paramUnit, paramName);
  FieldInfo* field = nullptr;
  if (info != nullptr && fieldName != nullptr) {
    HASH_FIND_STR(info->fieldInfoHash, fieldName, field);
  }
  if (field == nullptr) {
    ERR_LOG("%s(), Cannot get field info. (paramUnit id=%d, paramInfoName=%s, fieldInfoName=%s\n)",
            __FUNCTION__, paramUnit->paramId, paramName ? paramName : "NULL", fieldName ? fieldName : "NULL");
  }
  return field;
}

// Returns 0 at the first missing piece (unit, param info, field info or Param value), and
// otherwise whatever paramGetFieldVal returns.
int paramUnitGetFieldVal(ParamUnit* paramUnit, const char* paramName, const char* fieldName,
                         unsigned int* value) {
  if (paramUnit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL!\n", __FUNCTION__);
    return 0;
  }
  // A null paramName stops here because paramUnitGetParamInfo returns nullptr for it, so the
  // HASH_FIND_STR below never gets a null key.
  ParamInfo* info = paramUnitGetParamInfo(paramUnit, paramName);
  if (info == nullptr) {
    ERR_LOG("%s(), Cannot find paramInfo. (param = %s\n)", __FUNCTION__, paramName ? paramName : "NULL");
    return 0;
  }
  FieldInfo* field = nullptr;
  if (fieldName != nullptr) HASH_FIND_STR(info->fieldInfoHash, fieldName, field);
  if (field == nullptr) {
    ERR_LOG("%s(), Cannot find fieldInfo. (fieldName = %s\n)", __FUNCTION__, fieldName ? fieldName : "NULL");
    return 0;
  }
  Param* param = nullptr;
  HASH_FIND_STR(paramUnit->paramHash, paramName, param);
  if (param == nullptr) {
    ERR_LOG("%s(), Cannot get param. (name = %s)\n", __FUNCTION__, paramName);
    return 0;
  }
  return paramGetFieldVal(param, field, value);
}

}  // extern "C"
