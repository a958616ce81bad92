// The tool-facing text interface: audio types, category paths, parameters and
// fields by name, values as text, on the process instance of the handle; and
// the two compression entry points, which this platform does not support.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/Category.h>
#include <paramvault/ParamUnit.h>

#include <string>

#include "Log.h"

namespace {

// Puts "NULL" in place of a null so that it can be passed to a %s in the log calls.
const char* orNull(const char* s) { return s ? s : "NULL"; }

// The audio type of the instance, or null with "<fun>(), <what> is NULL".
AudioType* instanceAudioType(const char* fun, const char* name, const char* what) {
  // The lookup always uses the process instance, never a handle from the caller; `what` only
  // labels the error message.
  AudioType* type = appHandleGetAudioTypeByName(appHandleGetInstance(), name);
  if (type == nullptr) ERR_LOG("%s(), %s is NULL\n", fun, what);
  return type;
}

// The default custom directory of the handset, where tools save.
constexpr const char* kSaveDir = "/data/vendor/audiohal/audio_param/";

}  // namespace

extern "C" {

// The unit and param lookups and the text conversion all run between audioTypeReadLock and
// audioTypeUnlock. The lock is released on every path that took it. Returns null when any argument
// or lookup is missing.
char* utilNativeGetParam(const char* audioTypeName, const char* categoryPath, const char* paramName) {
  if (audioTypeName == nullptr || categoryPath == nullptr || paramName == nullptr) {
    ERR_LOG("%s(), Invalid parameter: audioType = %s, category path = %s, param = %s\n", __FUNCTION__,
            orNull(audioTypeName), orNull(categoryPath), orNull(paramName));
    return nullptr;
  }
  // A missing audio type logs both "categoryType is NULL" and "paramUnit is NULL".
  AudioType* type = instanceAudioType(__FUNCTION__, audioTypeName, "categoryType");
  if (type == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL\n", __FUNCTION__);
    return nullptr;
  }
  audioTypeReadLock(type, __FUNCTION__);
  char* text = nullptr;
  ParamUnit* unit = audioTypeGetParamUnit(type, categoryPath);
  if (unit == nullptr) {
    ERR_LOG("%s(), paramUnit is NULL\n", __FUNCTION__);
  } else if (Param* param = paramUnitGetParamByName(unit, paramName)) {
    text = paramNewDataStr(param);
  }
  audioTypeUnlock(type);
  return text;
}

// Returns 0 both on failure and for a field whose value really is 0, so callers cannot tell the
// two apart from the result.
unsigned int utilNativeGetField(const char* audioTypeName, const char* categoryPath, const char* paramName,
                                const char* fieldName) {
  INFO_LOG("%s(), audioTypeName = %s, categoryPath = %s, paramName = %s, fieldName = %s", __FUNCTION__,
           orNull(audioTypeName), orNull(categoryPath), orNull(paramName), orNull(fieldName));
  if (audioTypeName == nullptr || categoryPath == nullptr || paramName == nullptr || fieldName == nullptr) {
    ERR_LOG("%s(), Invalid parameter: audioType = %s, category path = %s, param = %s, field = %s\n", __FUNCTION__,
            orNull(audioTypeName), orNull(categoryPath), orNull(paramName), orNull(fieldName));
    return 0;
  }
  AudioType* type = instanceAudioType(__FUNCTION__, audioTypeName, "categoryType");
  unsigned int value = 0;
  bool found = false;
  if (type != nullptr) {
    audioTypeReadLock(type, __FUNCTION__);
    ParamUnit* unit = audioTypeGetParamUnit(type, categoryPath);
    // Success needs a unit and a result of exactly 1. The lock is dropped before the failure is
    // logged.
    found = unit != nullptr && paramUnitGetFieldVal(unit, paramName, fieldName, &value) == 1;
    audioTypeUnlock(type);
  }
  if (!found) {
    ERR_LOG("%s(), Query field value fail!\n", __FUNCTION__);
    return 0;
  }
  return value;
}

// Returns 1 on success, 0 otherwise. The text becomes a native array by the param's declared data
// type, and the array is freed whether or not the set succeeds.
int utilNativeSetParam(const char* audioTypeName, const char* categoryPath, const char* paramName,
                       const char* paramDataStr) {
  INFO_LOG("%s(), audioTypeName = %s, categoryPath = %s, paramName = %s", __FUNCTION__, orNull(audioTypeName),
           orNull(categoryPath), orNull(paramName));
  if (audioTypeName == nullptr || categoryPath == nullptr || paramName == nullptr || paramDataStr == nullptr) {
    ERR_LOG("%s(), Invalid parameter\n", __FUNCTION__);
    return 0;
  }
  AudioType* type = instanceAudioType(__FUNCTION__, audioTypeName, "audioType");
  // A missing audio type and a missing param both end in "paramInfo is NULL".
  ParamInfo* info = type ? audioTypeGetParamInfoByName(type, paramName) : nullptr;
  if (info == nullptr) {
    ERR_LOG("%s(), paramInfo is NULL\n", __FUNCTION__);
    return 0;
  }
  void* data = nullptr;
  size_t arraySize = 0;
  if (!utilConvDataStringToNative(info->dataType, paramDataStr, &data, &arraySize)) {
    ERR_LOG("%s(), Cannot convert param string to native type (param str = %s)\n", __FUNCTION__, paramDataStr);
    // The conversion may have allocated before failing; free(nullptr) does nothing.
    free(data);
    return 0;
  }
  // Unlike the getters, no read lock is taken here.
  int ok = audioTypeSetParamData(type, categoryPath, info, data, arraySize);
  free(data);
  if (!ok) {
    ERR_LOG("%s(), audioTypeSetParamData fail! audioType = %s, categoryPath = %s, paramInfo = %s\n", __FUNCTION__,
            audioTypeName, categoryPath, paramName);
    return 0;
  }
  return 1;
}

int utilNativeSetField(const char* audioTypeName, const char* categoryPath, const char* paramName,
                       const char* fieldName, const char* fieldValueStr) {
  INFO_LOG("%s(), audioTypeName = %s, categoryPath = %s, paramName = %s, fieldName = %s", __FUNCTION__,
           orNull(audioTypeName), orNull(categoryPath), orNull(paramName), orNull(fieldName));
  if (audioTypeName == nullptr || categoryPath == nullptr || paramName == nullptr || fieldName == nullptr ||
      fieldValueStr == nullptr) {
    ERR_LOG("%s(), Invalid parameter\n", __FUNCTION__);
    return 0;
  }
  AudioType* type = instanceAudioType(__FUNCTION__, audioTypeName, "audioType");
  if (type == nullptr) return 0;
  ParamInfo* info = audioTypeGetParamInfoByName(type, paramName);
  if (info == nullptr) {
    ERR_LOG("%s(), paramInfo is NULL\n", __FUNCTION__);
    return 0;
  }
  FieldInfo* field = paramInfoGetFieldInfoByName(info, fieldName);
  if (field == nullptr) {
    ERR_LOG("%s(), fieldInfo is NULL\n", __FUNCTION__);
    return 0;
  }
  // Base 0 takes the prefix as the radix: "0x10" gives 16, "010" gives 8 and "10" gives 10. Text
  // with no number gives 0, which is then written as 0.
  unsigned int value = static_cast<unsigned int>(strtoul(fieldValueStr, nullptr, 0));
  if (!audioTypeSetFieldData(type, categoryPath, field, value)) {
    ERR_LOG("%s(), audioTypeSetFieldData fail!. audioType = %s, categoryPath = %s, paramInfo = %s, fieldInfo = %s, "
            "value = %s\n",
            __FUNCTION__, audioTypeName, categoryPath, paramName, fieldName, fieldValueStr);
    return 0;
  }
  return 1;
}

// Writes the XML into kSaveDir only when the type's dirty flag is set.
int utilNativeSaveXml(const char* audioTypeName) {
  AudioType* type = instanceAudioType(__FUNCTION__, audioTypeName, "audioType");
  if (type == nullptr) return 0;
  if (__atomic_load_n(&type->dirty, __ATOMIC_RELAXED)) return audioTypeSaveAudioParamXml(type, kSaveDir, 1);
  // Nothing changed counts as success, so 1 is returned without writing.
  INFO_LOG("%s(), %s AudioType's parameter not changed, don't save XML\n", __FUNCTION__, audioTypeName);
  return 1;
}

// Returns a flat list of name,wording pairs: categories "A"/"Alpha" and "B"/"Beta" give
// "A,Alpha,B,Beta". Grouped categories come first, in group order, then the type's direct ones.
// Only null arguments return null; an unknown type or category type yields an empty string. The
// string comes from strdup.
char* utilNativeGetCategory(const char* audioTypeName, const char* categoryTypeName) {
  INFO_LOG("%s(), audioTypeName = %s, categoryTypeName = %s", __FUNCTION__, orNull(audioTypeName),
           orNull(categoryTypeName));
  if (audioTypeName == nullptr || categoryTypeName == nullptr) return nullptr;
  std::string pairs;
  auto add = [&pairs](const Category* c) {
    // The separator goes only between pairs, never before the first pair.
    if (!pairs.empty()) pairs += ",";
    pairs += std::string(c->name) + "," + c->wording;
  };
  AudioType* type = instanceAudioType(__FUNCTION__, audioTypeName, "audioType");
  CategoryType* categoryType = type ? audioTypeGetCategoryTypeByName(type, categoryTypeName) : nullptr;
  if (type != nullptr && categoryType == nullptr) ERR_LOG("%s(), categoryType is NULL\n", __FUNCTION__);
  if (categoryType != nullptr) {
    for (size_t g = 0; g < categoryTypeGetNumOfCategoryGroup(categoryType); g++) {
      CategoryGroup* group = categoryTypeGetCategoryGroupByIndex(categoryType, g);
      for (size_t i = 0; i < categoryGroupGetNumOfCategory(group); i++) add(categoryGroupGetCategoryByIndex(group, i));
    }
    for (size_t i = 0; i < categoryTypeGetNumOfCategory(categoryType); i++) {
      add(categoryTypeGetCategoryByIndex(categoryType, i));
    }
  }
  return strdup(pairs.c_str());
}

// The returned text belongs to the field info and is not allocated here. A field without a
// checklist gives "" rather than null.
const char* utilNativeGetChecklist(const char* audioTypeName, const char* paramName, const char* fieldName) {
  AudioType* type = appHandleGetAudioTypeByName(appHandleGetInstance(), audioTypeName);
  if (type == nullptr) {
    ERR_LOG("%s(), Cannot find %s AudioType\n", __FUNCTION__, orNull(audioTypeName));
    return nullptr;
  }
  ParamInfo* info = audioTypeGetParamInfoByName(type, paramName);
  if (info == nullptr) {
    ERR_LOG("%s(), Cannot find %s paramInfo of %s AudioType\n", __FUNCTION__, orNull(paramName), audioTypeName);
    return nullptr;
  }
  FieldInfo* field = paramInfoGetFieldInfoByName(info, fieldName);
  if (field == nullptr) {
    ERR_LOG("%s(), Cannot find %s fieldInfo of %s paramInfo of %s AudioType\n", __FUNCTION__, orNull(fieldName),
            paramName, audioTypeName);
    return nullptr;
  }
  return field->checkListStr ? field->checkListStr : "";
}

// Only logs; it still reports 1.
int appHandleCompressFiles(const char* srcDir, const char* destFile) {
  ERR_LOG("%s(), Not support on linux (src:%s, dst:%s)\n", __FUNCTION__, orNull(srcDir), orNull(destFile));
  return 1;
}

// Only logs; it still reports 1, the same as compression.
int appHandleUncompressFile(const char* srcFile, const char* destDir) {
  ERR_LOG("%s(), Not support on linux(src:%s, dest:%s)\n", __FUNCTION__, orNull(srcFile), orNull(destDir));
  return 1;
}

}  // extern "C"
