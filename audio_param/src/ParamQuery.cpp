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
#include "SubsetSearch.h"

namespace {

// Exact, case-sensitive match of the whole path string against the tree entries' keys.
ParamTree* findPath(AudioType* audioType, const char* path) {
  ParamTree* entry = nullptr;
  HASH_FIND_STR(audioType->paramTreeHash, path, entry);
  return entry;
}

}  // namespace

extern "C" {

// Builds a path from the count tokens selected by indexes, using pv::joinTokens, and looks it up
// exactly. Any null input gives null.
ParamTree* findParamTree(char** tokens, int* indexes, int count, AudioType* audioType) {
  if (tokens == nullptr || indexes == nullptr || audioType == nullptr) return nullptr;
  std::string path = pv::joinTokens(tokens, indexes, count);
  ParamTree* entry = findPath(audioType, path.c_str());
  INFO_LOG("%s(), Search path = %s, paramTree = 0x%p\n", __FUNCTION__, path.c_str(), (void*)entry);
  return entry;
}

// Leaves the choice of which pick-of-tokenCount token subsets to try to pv::searchTokenSubsets;
// each candidate is checked as an exact path through findParamTree.
ParamTree* fuzzySearchParamTree(char** tokens, int tokenCount, int pick, AudioType* audioType) {
  return pv::searchTokenSubsets<ParamTree>(tokenCount, pick, [&](int* indexes, int count) {
    return findParamTree(tokens, indexes, count, audioType);
  });
}

ParamTree* searchParamTree(AudioType* audioType, const char* categoryPath) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (categoryPath == nullptr) return nullptr;
  DEBUG_LOG("%s(), +AudioType = %s, categoryPath = %s\n", __FUNCTION__, audioType->name, categoryPath);
  // The exact path is tried first; the subset search below runs only on a miss.
  ParamTree* entry = findPath(audioType, categoryPath);
  if (entry != nullptr) {
    DEBUG_LOG("%s(), fuzzySearch paramTree found. (path = %s, id = %d)\n", __FUNCTION__,
              entry->categoryPath, entry->paramId);
    return entry;
  }

  // The path is split into tokens, bounded by the number of category types this audio type has.
  pv::PathTokens tokens(categoryPath, HASH_COUNT(audioType->categoryTypeHash));
  if (tokens.count() == 0) {
    INFO_LOG("%s(), Cannot parse category\n", __FUNCTION__);
    return nullptr;
  }
  int n = tokens.count();
  // Larger subsets are tried first. With 3 tokens, every 2-token subset is tried, then every
  // 1-token subset. The full set is not retried because the exact lookup already missed, and pick
  // 0 is left to the default entry below.
  for (int pick = n - 1; pick >= 1 && entry == nullptr; pick--) {
    entry = fuzzySearchParamTree(tokens.data(), n, pick, audioType);
  }
  if (entry != nullptr) {
    DEBUG_LOG("%s(), -fuzzySearch paramTree %s found. (path = %s, id = %d)\n", __FUNCTION__, categoryPath,
              entry->categoryPath, entry->paramId);
    return entry;
  }
  // Last resort is the entry keyed by the empty path; this is null if the type has no such entry.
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
  // The normalised string is owned here and is freed below on both the hit and the miss path.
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
    // The entry's paramId is the integer key into paramUnitHash. An id with no unit leaves unit
    // null, which is logged as a null pointer and returned.
    HASH_FIND_INT(audioType->paramUnitHash, &id, unit);
    INFO_LOG("%s(), AudioType = %s, Search category path = \"%s\" -> \"%s\" -> ref_id = %d -> ParamUnit = "
             "0x%p\n",
             __FUNCTION__, audioType->name, categoryPath, path, id, (void*)unit);
  }
  utstring_free(normalised);
  return unit;
}

}  // extern "C"
