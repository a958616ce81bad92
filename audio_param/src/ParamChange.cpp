// Changing data: a parameter or a bit field set for one category path, with
// copy on write over units that several paths share, and a unit copied from
// one path to another. Each holds the audio type's write lock throughout, and
// a change that fails leaves the tables as they were.
#include <stdlib.h>
#include <string.h>

#include <paramvault/Category.h>
#include <paramvault/ParamUnit.h>
#include <utstring.h>

#include "Log.h"

namespace {

struct NormalisedPath {
  UT_string* text = nullptr;
  ~NormalisedPath() {
    if (text) utstring_free(text);
  }
  const char* c_str() const { return utstring_body(text); }
};

ParamUnit* unitById(AudioType* type, int id) {
  ParamUnit* unit = nullptr;
  HASH_FIND_INT(type->paramUnitHash, &id, unit);
  return unit;
}

// Applies `change` to the unit that only `path` uses: the unit of its own
// tree entry when nobody else uses it, else a copy; a path without an entry
// gets one, naming a copy of the unit it resolves to now. The copy is changed
// before it is put in place, so a change that fails leaves the tables as they
// were. False (logged) when there is no unit or the change fails.
// `fieldMessages`: the texts of a bit-field set. Write lock held.
template <typename Change>
bool changeUnitOfPathOnly(AudioType* type, const char* path, const char* fun, bool fieldMessages, Change& change) {
  ParamTree* entry = nullptr;
  HASH_FIND_STR(type->paramTreeHash, path, entry);
  ParamUnit* unit = nullptr;
  if (entry != nullptr) {
    unit = unitById(type, entry->paramId);
    if (unit == nullptr) {
      if (fieldMessages) {
        ERR_LOG("%s(), ---Cannot find the param unit (category path = %s)\n", fun, path);
      } else {
        ERR_LOG("%s(), ---Cannot find target paramUnit for paramId %d for %s AudioType. (path = %s)\n", fun,
                entry->paramId, type->name, path);
      }
      return false;
    }
    if (unit->refCount == 1) {
      DEBUG_LOG("%s(), Find the ParamUnit by full category path. (paramId = %d, refCount = %d, categoryPath = %s)\n",
                fun, unit->paramId, unit->refCount, path);
      return change(unit);
    }
  } else if ((unit = audioTypeGetParamUnit(type, path)) == nullptr) {
    if (fieldMessages) {
      ERR_LOG("%s(), ---Cannot find the param unit (category path = %s)\n", fun, path);
    } else {
      ERR_LOG("%s(), ---paramUnit is NULL\n", fun);
    }
    return false;
  }
  ParamUnit* clone = paramUnitClone(unit);
  ParamTree* added = entry == nullptr ? paramTreeCreate(0, path) : nullptr;
  if (clone == nullptr || (entry == nullptr && added == nullptr) || !change(clone)) {
    if (clone != nullptr) paramUnitRelease(clone);
    if (added != nullptr) paramTreeRelease(added);
    return false;
  }
  clone->refCount = 1;
  clone->paramId = utilFindUnusedParamId(type);
  HASH_ADD_INT(type->paramUnitHash, paramId, clone);
  if (entry != nullptr) {
    entry->paramId = clone->paramId;
    unit->refCount--;
    DEBUG_LOG("%s(), Find the ParamUnit by full category path.(ref count = %d, new ParamUnit id = %d, categoryPath = %s)\n",
              fun, unit->refCount, clone->paramId, path);
  } else {
    added->paramId = clone->paramId;
    HASH_ADD_KEYPTR(hh, type->paramTreeHash, added->categoryPath, strlen(added->categoryPath), added);
    DEBUG_LOG("%s(), Not found the match paramTree, new paramUnit & paramTree (paramId = %d, categoryPath = %s)\n",
              fun, clone->paramId, path);
  }
  return true;
}

// The setters' checks: "---<what> is NULL" for the first missing argument.
bool argumentsGiven(const char* fun, const AudioType* type, const char* path, const void* info, const char* infoName) {
  const char* missing = type == nullptr ? "audioType" : path == nullptr ? "categoryPath" : info == nullptr ? infoName
                                                                                                         : nullptr;
  if (missing != nullptr) ERR_LOG("%s(), ---%s is NULL\n", fun, missing);
  return missing == nullptr;
}

bool normalise(const char* fun, AudioType* type, const char* categoryPath, NormalisedPath* out) {
  out->text = utilNormalizeCategoryPathForAudioType(categoryPath, type);
  if (out->text == nullptr) {
    ERR_LOG("%s(), ---Cannot normalize categoryPath for %s AudioType. (path = %s)\n", fun, type->name, categoryPath);
  }
  return out->text != nullptr;
}

// `change` applied to the unit only `path` uses; on success the type is
// dirty. 1 on success, 0 (logged) otherwise. The caller holds the type's
// write lock.
template <typename Change>
int changeUnitOfPath(AudioType* type, const char* path, const char* fun, bool fieldMessages, Change change) {
  const bool done = changeUnitOfPathOnly(type, path, fun, fieldMessages, change);
  if (done) __atomic_store_n(&type->dirty, 1, __ATOMIC_RELAXED);
  return done ? 1 : 0;
}

}  // namespace

extern "C" {

int audioTypeSetParamData(AudioType* audioType, const char* categoryPath, ParamInfo* paramInfo, const void* data,
                          size_t arraySize) {
  INFO_LOG("%s(), +++\n", __FUNCTION__);
  if (!argumentsGiven(__FUNCTION__, audioType, categoryPath, paramInfo, "paramInfo")) return 0;
  NormalisedPath path;
  if (!normalise(__FUNCTION__, audioType, categoryPath, &path)) return 0;
  INFO_LOG("%s(), audioType = %s, fullCategoryPath = %s, param = %s, paramData = 0x%p, arraySize = %d\n",
           __FUNCTION__, audioType->name, path.c_str(), paramInfo->name, data, static_cast<int>(arraySize));
  if (char* text = utilConvDataToString(paramInfo->dataType, data, arraySize, 1)) {
    INFO_LOG("%s(), paramData = %s\n", __FUNCTION__, text);
    free(text);
  }
  audioTypeWriteLock(audioType, __FUNCTION__);
  const int done = changeUnitOfPath(audioType, path.c_str(), __FUNCTION__, false, [&](ParamUnit* unit) {
    Param* param = paramUnitGetParamByName(unit, paramInfo->name);
    if (param == nullptr) return true;  // a parameter missing from the unit stays missing
    void* old = param->data;
    const size_t oldSize = param->arraySize;
    if (!paramSetupDataInfoByVal(param, data, arraySize)) {
      param->data = old;
      param->arraySize = oldSize;
      ERR_LOG("%s(), ---Cannot set %s of %s AudioType\n", __FUNCTION__, paramInfo->name, audioType->name);
      return false;
    }
    free(old);
    return true;
  });
  audioTypeUnlock(audioType);
  if (done) INFO_LOG("%s(), ---\n", __FUNCTION__);
  return done;
}

int audioTypeSetFieldData(AudioType* audioType, const char* categoryPath, FieldInfo* fieldInfo, unsigned value) {
  INFO_LOG("%s(), audioType = %s, categoryPath = %s, field = %s, value = 0x%x\n", __FUNCTION__,
           audioType ? audioType->name : "NULL", categoryPath ? categoryPath : "NULL",
           fieldInfo ? fieldInfo->name : "NULL", value);
  if (!argumentsGiven(__FUNCTION__, audioType, categoryPath, fieldInfo, "fieldInfo")) return 0;
  // The lock comes before the normalisation here.
  audioTypeWriteLock(audioType, __FUNCTION__);
  NormalisedPath path;
  if (!normalise(__FUNCTION__, audioType, categoryPath, &path)) {
    audioTypeUnlock(audioType);
    return 0;
  }
  const int done = changeUnitOfPath(audioType, path.c_str(), __FUNCTION__, true, [&](ParamUnit* unit) {
    Param* param = paramUnitGetParamByName(unit, fieldInfo->paramInfo->name);
    if (param == nullptr || !paramSetFieldVal(param, fieldInfo, value)) {
      ERR_LOG("%s(), ---Cannot find the param unit (category path = %s)\n", __FUNCTION__, path.c_str());
      return false;
    }
    if (__atomic_load_n(&appDebugLevel, __ATOMIC_RELAXED) == 0) utilShowParamValue(param);
    return true;
  });
  audioTypeUnlock(audioType);
  return done;
}

int audioTypeParamUnitCopy(AudioType* audioType, const char* srcCategoryPath, const char* dstCategoryPath) {
  INFO_LOG("%s(), +++audioType = %s, srcCategoryPath = %s, dstCategoryPath = %s\n", __FUNCTION__,
           audioType ? audioType->name : "NULL", srcCategoryPath ? srcCategoryPath : "NULL",
           dstCategoryPath ? dstCategoryPath : "NULL");
  if (audioType == nullptr || srcCategoryPath == nullptr || dstCategoryPath == nullptr) return 0;
  if (utilCompNormalizeCategoryPath(audioType, srcCategoryPath, dstCategoryPath)) {
    WARN_LOG("%s(), ---srcCategoryPath == dstCategoryPath, ignore it (%s)\n", __FUNCTION__, srcCategoryPath);
    return 1;
  }
  audioTypeWriteLock(audioType, __FUNCTION__);
  ParamUnit* source = audioTypeGetParamUnit(audioType, srcCategoryPath);
  if (source == nullptr) {
    audioTypeUnlock(audioType);
    ERR_LOG("%s(), ---Cannot find src param unit DONOT copy ParamUnit! (audioType=%s, category=%s)\n", __FUNCTION__,
            audioType->name, srcCategoryPath);
    return 0;
  }
  NormalisedPath dst;
  dst.text = utilNormalizeCategoryPathForAudioType(dstCategoryPath, audioType);
  if (dst.text == nullptr) {
    audioTypeUnlock(audioType);
    ERR_LOG("%s(), ---Cannot normalize categoryPath for %s AudioType. DONOT copy ParamUnit. (path = %s)\n",
            __FUNCTION__, audioType->name, dstCategoryPath);
    return 0;
  }
  int oldRemaining = 0;
  ParamTree* entry = nullptr;
  HASH_FIND_STR(audioType->paramTreeHash, dst.c_str(), entry);
  if (entry != nullptr) {
    ParamUnit* old = unitById(audioType, entry->paramId);
    if (old == nullptr) {
      audioTypeUnlock(audioType);
      ERR_LOG("%s(), ---Cannot find the dstParamUnit! DONOT copy ParamUnit. (%s -> %d -> NULL)\n", __FUNCTION__,
              dst.c_str(), entry->paramId);
      return 0;
    }
    if (old == source) {
      // Already the same unit: nothing moves.
      audioTypeUnlock(audioType);
      return 1;
    }
    if (old->refCount == 1) {
      HASH_DEL(audioType->paramUnitHash, old);
      paramUnitRelease(old);
    } else {
      old->refCount--;
      oldRemaining = old->refCount;
    }
    entry->paramId = source->paramId;
  } else {
    ParamTree* added = paramTreeCreate(source->paramId, dst.c_str());
    if (added == nullptr) {
      audioTypeUnlock(audioType);
      return 0;
    }
    HASH_ADD_KEYPTR(hh, audioType->paramTreeHash, added->categoryPath, strlen(added->categoryPath), added);
  }
  source->refCount++;
  __atomic_store_n(&audioType->dirty, 1, __ATOMIC_RELAXED);
  INFO_LOG("%s(), ---  srcParamUnit = dstParamUnit(id = %d, ref count = %d), old dstParamUnit(ref count = %d)\n",
           __FUNCTION__, source->paramId, source->refCount, oldRemaining);
  audioTypeUnlock(audioType);
  return 1;
}

}  // extern "C"
