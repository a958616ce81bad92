/*
 * Implements the pvfuzz helpers: a handset made once per process, splitting the input at its first
 * NUL, loading the vendor folder into an AppHandle, and exercising a loaded audio type. queryPaths
 * and readAllUnits each hold the type's read lock while readUnit walks every parameter. readParam
 * compares the library's text getter with a direct conversion and round-trips both printed forms,
 * then readFields checks each field's write-back. ownPaths builds the path list that queryPaths
 * consumes, kept small by kMaxTreePaths and kMaxCategoriesPerType. Any mismatch goes to fail,
 * which prints the data type and both texts, then aborts.
 */
#include "paramvault_fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <set>

namespace pvfuzz {

namespace {

// Bounds that keep one input's work linear in its size.
constexpr size_t kMaxTreePaths = 32;
constexpr size_t kMaxCategoriesPerType = 3;

[[noreturn]] void fail(const char* what, int dataType, const std::string& a, const std::string& b) {
  fprintf(stderr, "pvfuzz: %s (type %d): \"%s\" -> \"%s\"\n", what, dataType, a.c_str(), b.c_str());
  abort();
}

// Text of a native value, or "" with *ok false when it has none.
std::string printed(int dataType, const void* data, size_t arraySize, int hexMode, bool* ok) {
  // The text is heap memory released with free; a null result is the only sign of "no text", so ok
  // carries it rather than the empty string.
  char* text = utilConvDataToString(dataType, data, arraySize, hexMode);
  *ok = text != nullptr;
  std::string out = text != nullptr ? text : "";
  free(text);
  return out;
}

void readFields(ParamUnit* unit, Param* param) {
  ParamInfo* info = param->paramInfo;
  if (info == nullptr) return;
  for (size_t i = 0; i < paramInfoGetNumOfFieldInfo(info); i++) {
    FieldInfo* field = paramInfoGetFieldInfoByIndex(info, i);
    if (field == nullptr) continue;
    unsigned int value = 0;
    if (paramGetFieldVal(param, field, &value)) {
      // Writing back what was read must leave the value unchanged.
      unsigned int again = 0;
      if (!paramSetFieldVal(param, field, value) || !paramGetFieldVal(param, field, &again) || again != value) {
        fail("field write-back changed the field", info->dataType, field->name, param->name);
      }
    }
    // These unit-level lookups run for coverage only; their results are not checked.
    paramUnitGetFieldVal(unit, param->name, field->name, &value);
    paramUnitGetFieldInfo(unit, param->name, field->name);
    // The second item of the check list is a name; also ask for a missing one.
    std::string list = field->checkListStr != nullptr ? field->checkListStr : "";
    size_t comma = list.find(',');
    // Example: "0,Off,1,On" has its first comma at 1 and its next at 5, giving "Off". With one
    // comma, the second find is npos and substr clamps to the end, so "a,b" gives "b". With no
    // comma, the whole list is used.
    std::string name = comma == std::string::npos ? list : list.substr(comma + 1, list.find(',', comma + 1) - comma - 1);
    fieldInfoGetCheckListValue(field, name.c_str(), &value);
    fieldInfoGetCheckListValue(field, "\x01missing", &value);
  }
}

void readParam(ParamUnit* unit, Param* param) {
  if (param == nullptr) return;
  paramUnitGetParamByName(unit, param->name);
  paramUnitGetParamInfo(unit, param->name);
  // Both getters return heap text or null, freed below once the checks are done.
  char* text = paramNewDataStr(param);
  char* decimal = paramNewDataStrWithMode(param, 0);
  if (param->paramInfo != nullptr) {
    int type = param->paramInfo->dataType;
    bool ok = false;
    std::string direct = printed(type, param->data, param->arraySize, 1, &ok);
    // The getter's text must match a hex-mode-1 conversion of the same data, and both must agree
    // on whether any text exists. The decimal form is only round-tripped.
    if (ok != (text != nullptr) || (ok && direct != text)) fail("getter and conversion differ", type, direct, text ? text : "(null)");
    if (text != nullptr) roundTripValue(type, text);
    if (decimal != nullptr) roundTripValue(type, decimal);
  }
  free(text);
  free(decimal);
  readFields(unit, param);
}

void readUnit(ParamUnit* unit) {
  for (size_t i = 0; i < paramUnitGetNumOfParam(unit); i++) readParam(unit, paramUnitGetParamByIndex(unit, i));
}

void normalise(AudioType* type, const std::string& path) {
  // Exercises all three normalisers on each path; only non-null results are compared or freed.
  UT_string* norm = utilNormalizeCategoryPathForAudioType(path.c_str(), type);
  if (norm != nullptr) {
    // Not an oracle: names may hold commas, so a normal form need not be a fixed point.
    utilCompNormalizeCategoryPath(type, path.c_str(), utstring_body(norm));
    utstring_free(norm);
  }
  UT_string* group = utilNormalizeCategoryGroupPathForAudioType(path.c_str(), type);
  if (group != nullptr) utstring_free(group);
}

}  // namespace

kv::sim::Handset* handset() {
  // The lambda runs once, on the first call; if create fails, the process aborts. setenv with
  // overwrite 0 keeps a log level already set in the environment.
  static std::unique_ptr<kv::sim::Handset> h = [] {
    setenv("KV_LOG_LEVEL", "S", 0);  // format every message, write none
    kv::sim::HandsetOptions o;
    o.stageImage = false;
    std::string err;
    auto made = kv::sim::Handset::create(o, &err);
    if (!made) {
      fprintf(stderr, "pvfuzz: no handset: %s\n", err.c_str());
      abort();
    }
    return made;
  }();
  return h.get();
}

Split splitAtNul(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  // memchr is called only when there are bytes. Example: "ab\0cd" gives head "ab" and tail "cd";
  // "ab\0" gives an empty tail.
  const void* nul = size > 0 ? memchr(data, 0, size) : nullptr;
  if (nul == nullptr) return {std::string(bytes, size), std::string()};
  size_t head = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
  return {std::string(bytes, head), std::string(bytes + head + 1, size - head - 1)};
}

void loadVendorDir(AppHandle* app) {
  // handset() runs first, so the simulated files exist before the library reads kVendorDir.
  handset();
  appSetDebugLevel(0);
  // appHandleParseXml takes a null-terminated list of directories.
  static const char* dirs[] = {kVendorDir, nullptr};
  appHandleInit(app);
  // No custom directory: each input gets a handle, none needs a watcher.
  appHandleParseXml(app, dirs, nullptr);
}

void roundTripValue(int dataType, const std::string& text) {
  for (int hexMode = 0; hexMode <= 1; hexMode++) {
    void* data = nullptr;
    size_t n = 0;
    int converted = utilConvDataStringToNative(dataType, text.c_str(), &data, &n);
    bool ok = false;
    std::string first = converted ? printed(dataType, data, n, hexMode, &ok) : std::string();
    free(data);
    // A text that does not convert, or whose value prints nothing, is skipped. Only a value that
    // printed must then convert and print the same again.
    if (!ok) continue;
    // The printed form is a text of the same type: it converts, and prints the same.
    data = nullptr;
    n = 0;
    if (!utilConvDataStringToNative(dataType, first.c_str(), &data, &n)) fail("printed value does not convert", dataType, text, first);
    std::string second = printed(dataType, data, n, hexMode, &ok);
    free(data);
    if (!ok || second != first) fail("printed value is not stable", dataType, first, second);
  }
}

void queryPaths(AudioType* type, const std::vector<std::string>& paths) {
  audioTypeReadLock(type, __func__);
  // A unit reached by several paths is read only once per call.
  std::set<ParamUnit*> seen;
  for (const std::string& path : paths) {
    normalise(type, path);
    ParamUnit* unit = audioTypeGetParamUnit(type, path.c_str());
    if (unit != nullptr && seen.insert(unit).second) readUnit(unit);
  }
  audioTypeUnlock(type);
}

std::vector<std::string> ownPaths(AudioType* type) {
  // Malformed and unknown paths are tried on every type, next to the real ones.
  std::vector<std::string> paths = {"", ",", ",,", "Nope,Nope"};
  size_t types = audioTypeGetNumOfCategoryType(type);
  // forward[k] collects "Type,category" for the k-th pick of each category type; these are joined
  // below into paths that span several types.
  std::vector<std::string> forward[kMaxCategoriesPerType];
  for (size_t t = 0; t < types; t++) {
    CategoryType* ct = audioTypeGetCategoryTypeByIndex(type, t);
    if (ct == nullptr) continue;
    std::string name = ct->name;
    paths.push_back(name);
    size_t all = categoryTypeGetNumOfAllCategory(ct);
    for (size_t k = 0; k < kMaxCategoriesPerType; k++) {
      // First, second and last category of the type.
      size_t idx = k + 1 == kMaxCategoriesPerType ? all - 1 : k;
      Category* c = all > 0 ? categoryTypeGetAllCategoryByIndex(ct, idx < all ? idx : all - 1) : nullptr;
      if (c == nullptr) continue;
      paths.push_back(name + "," + c->name);
      forward[k].push_back(name + "," + c->name);
      if (k == 0) paths.push_back(name + "," + c->wording);
    }
    if (ct->categoryAliasHash != nullptr) paths.push_back(name + "," + ct->categoryAliasHash->alias);
    if (categoryTypeGetNumOfCategoryGroup(ct) > 0) {
      CategoryGroup* g = categoryTypeGetCategoryGroupByIndex(ct, 0);
      if (g != nullptr) paths.push_back(name + "," + g->name);
    }
  }
  // Every type with its k-th category, in file order and reversed.
  for (auto& pairs : forward) {
    std::string joined, reversed;
    for (size_t i = 0; i < pairs.size(); i++) {
      joined += (i ? "," : "") + pairs[i];
      reversed += (i ? "," : "") + pairs[pairs.size() - 1 - i];
    }
    paths.push_back(joined);
    paths.push_back(reversed);
    paths.push_back(joined + ",Nope,Nope");
  }
  size_t taken = 0;
  // The tree hash is walked in its hh.next order, and at most kMaxTreePaths paths are taken.
  for (ParamTree* tree = type->paramTreeHash; tree != nullptr && taken < kMaxTreePaths;
       tree = static_cast<ParamTree*>(tree->hh.next), taken++) {
    paths.push_back(tree->categoryPath);
  }
  return paths;
}

void readAllUnits(AudioType* type) {
  audioTypeReadLock(type, __func__);
  // Reads every unit in the hash, including those no path reached, under the read lock.
  for (ParamUnit* unit = type->paramUnitHash; unit != nullptr; unit = static_cast<ParamUnit*>(unit->hh.next)) {
    readUnit(unit);
  }
  audioTypeUnlock(type);
}

}  // namespace pvfuzz
