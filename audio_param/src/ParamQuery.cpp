// The query: the parameter unit of a category path, found by the exact tree
// entry, else by the entries of ever fewer of its categories, else by the
// default (empty path) entry.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <paramvault/Category.h>
#include <paramvault/ParamUnit.h>

#include "Log.h"

namespace {

ParamTree* findPath(AudioType* audioType, const char* path) {
  ParamTree* entry = nullptr;
  HASH_FIND_STR(audioType->paramTreeHash, path, entry);
  return entry;
}

}  // namespace

extern "C" {

ParamTree* findParamTree(char** tokens, int* indexes, int count, AudioType* audioType) {
  if (tokens == nullptr || indexes == nullptr || audioType == nullptr) return nullptr;
  std::string path;
  for (int i = 0; i < count; i++) {
    if (i > 0) path += ',';
    path += tokens[indexes[i]];
  }
  ParamTree* entry = findPath(audioType, path.c_str());
  INFO_LOG("%s(), Search path = %s, paramTree = 0x%p\n", __FUNCTION__, path.c_str(), (void*)entry);
  return entry;
}

ParamTree* fuzzySearchParamTree(char** tokens, int tokenCount, int pick, AudioType* audioType) {
  if (tokenCount < pick || pick < 1) return nullptr;
  // Position lists in lexicographic order: 0..pick-1 first, n-pick..n-1 last.
  std::vector<int> indexes((size_t)pick);
  for (int i = 0; i < pick; i++) indexes[(size_t)i] = i;
  for (;;) {
    ParamTree* entry = findParamTree(tokens, indexes.data(), pick, audioType);
    if (entry != nullptr) return entry;
    int i = pick - 1;
    while (i >= 0 && indexes[(size_t)i] == tokenCount - pick + i) i--;
    if (i < 0) return nullptr;
    indexes[(size_t)i]++;
    for (int j = i + 1; j < pick; j++) indexes[(size_t)j] = indexes[(size_t)j - 1] + 1;
  }
}

ParamTree* searchParamTree(AudioType* audioType, const char* categoryPath) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (categoryPath == nullptr) return nullptr;
  DEBUG_LOG("%s(), +AudioType = %s, categoryPath = %s\n", __FUNCTION__, audioType->name, categoryPath);
  ParamTree* entry = findPath(audioType, categoryPath);
  if (entry != nullptr) {
    DEBUG_LOG("%s(), fuzzySearch paramTree found. (path = %s, id = %d)\n", __FUNCTION__,
              entry->categoryPath, entry->paramId);
    return entry;
  }

  // A normalised path has at most one category per category type; a longer
  // path keeps its first ones.
  size_t maxTokens = HASH_COUNT(audioType->categoryTypeHash);
  char* copy = strdup(categoryPath);
  std::vector<char*> tokens;
  char* save = nullptr;
  for (char* t = strtok_r(copy, ",", &save); t != nullptr && tokens.size() < maxTokens;
       t = strtok_r(nullptr, ",", &save)) {
    tokens.push_back(t);
  }
  if (tokens.empty()) {
    INFO_LOG("%s(), Cannot parse category\n", __FUNCTION__);
    free(copy);
    return nullptr;
  }
  int n = (int)tokens.size();
  for (int pick = n - 1; pick >= 1 && entry == nullptr; pick--) {
    entry = fuzzySearchParamTree(tokens.data(), n, pick, audioType);
  }
  free(copy);
  if (entry != nullptr) {
    DEBUG_LOG("%s(), -fuzzySearch paramTree %s found. (path = %s, id = %d)\n", __FUNCTION__, categoryPath,
              entry->categoryPath, entry->paramId);
    return entry;
  }
  return findPath(audioType, "");
}

ParamUnit* audioTypeGetParamUnit(AudioType* audioType, const char* categoryPath) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (categoryPath == nullptr) {
    ERR_LOG("%s(), categoryPath is NULL (%s)\n", __FUNCTION__, audioType->name);
    return nullptr;
  }
  UT_string* normalised = utilNormalizeCategoryPathForAudioType(categoryPath, audioType);
  if (normalised == nullptr) {
    ERR_LOG("%s(), Cannot normalize categoryPath for %s AudioType. (path = %s)\n", __FUNCTION__,
            audioType->name, categoryPath);
    return nullptr;
  }
  const char* path = utstring_body(normalised);
  ParamUnit* unit = nullptr;
  ParamTree* entry = searchParamTree(audioType, path);
  if (entry == nullptr) {
    INFO_LOG("%s(), No match ref id!!  (AudioType = %s, Search category path = \"%s\" -> \"%s\" -> ref id "
             "not found)\n",
             __FUNCTION__, audioType->name, categoryPath, path);
  } else {
    int id = entry->paramId;
    HASH_FIND_INT(audioType->paramUnitHash, &id, unit);
    INFO_LOG("%s(), AudioType = %s, Search category path = \"%s\" -> \"%s\" -> ref_id = %d -> ParamUnit = "
             "0x%p\n",
             __FUNCTION__, audioType->name, categoryPath, path, id, (void*)unit);
  }
  utstring_free(normalised);
  return unit;
}

}  // extern "C"
