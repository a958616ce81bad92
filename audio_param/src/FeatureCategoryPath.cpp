// Where a feature of the tree view applies: its category group paths searched
// for the group path of a category path, exactly, then over ever fewer of its
// groups, then the empty path that applies everywhere.
#include <stdlib.h>
#include <string.h>

#include <string>

#include <paramvault/Category.h>
#include <paramvault/ParamTreeView.h>

#include "Log.h"
#include "SubsetSearch.h"

namespace {

// Looks the path up as an exact string key in the feature's category path table and gives null
// when no entry has that key.
CategoryPath* findPath(Feature* feature, const char* path) {
  CategoryPath* found = nullptr;
  HASH_FIND_STR(feature->categoryPathHash, path, found);
  return found;
}

// One place per category type of the feature's audio type (none without one).
size_t maxTokens(const Feature* feature) {
  // Gives the number of category types of the feature's audio type, or 0 without one;
  // searchFeatureCategoryPath uses it as the token limit when it splits a group path.
  return feature->audioType != nullptr ? HASH_COUNT(feature->audioType->categoryTypeHash) : 0;
}

}  // namespace

extern "C" {

// Joins the count tokens that indexes picks, in the order of indexes, into one path and looks that
// path up exactly.
CategoryPath* findFeatureCategoryPath(char** tokens, int* indexes, int count, Feature* feature) {
  if (tokens == nullptr || indexes == nullptr || feature == nullptr) return nullptr;
  std::string path = pv::joinTokens(tokens, indexes, count);
  CategoryPath* found = findPath(feature, path.c_str());
  INFO_LOG("%s(), Search path = %s, paramTree = 0x%p\n", __FUNCTION__, path.c_str(), (void*)found);
  return found;
}

// searchTokenSubsets gets tokenCount and pick, and the callback looks up the path made of the
// tokens each index set selects, so every lookup goes through findFeatureCategoryPath.
CategoryPath* fuzzySearchFeatureCategoryPath(char** tokens, int tokenCount, int pick, Feature* feature) {
  return pv::searchTokenSubsets<CategoryPath>(tokenCount, pick, [&](int* indexes, int count) {
    return findFeatureCategoryPath(tokens, indexes, count, feature);
  });
}

// Finds the entry in three stages: the exact group path, then paths made of fewer and fewer of its
// tokens, then the entry for the empty path; null only when all three stages find nothing.
CategoryPath* searchFeatureCategoryPath(Feature* feature, const char* categoryGroupPath) {
  if (feature == nullptr) {
    ERR_LOG("%s(), feature is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (categoryGroupPath == nullptr) {
    ERR_LOG("%s(), categoryPath is NULL\n", __FUNCTION__);
    return nullptr;
  }
  DEBUG_LOG("%s(), +Feature = %s, categoryPath = %s\n", __FUNCTION__, feature->name, categoryGroupPath);
  CategoryPath* found = findPath(feature, categoryGroupPath);
  if (found != nullptr) {
    DEBUG_LOG("%s(), fuzzySearch paramTree found. (path = %s)\n", __FUNCTION__, found->path);
    return found;
  }
  // An empty path has no tokens to drop, so it goes straight to the empty-path lookup below.
  if (categoryGroupPath[0] != '\0') {
    pv::PathTokens tokens(categoryGroupPath, maxTokens(feature));
    if (tokens.count() == 0) {
      INFO_LOG("%s(), Cannot parse category\n", __FUNCTION__);
      return nullptr;
    }
    int n = tokens.count();
    // The whole path was already looked up at the start, so pick begins one below the token count;
    // for "A,B,C" it tries the two-token subsets first, then single tokens, and stops at the first
    // hit.
    for (int pick = n - 1; pick >= 1 && found == nullptr; pick--) {
      found = fuzzySearchFeatureCategoryPath(tokens.data(), n, pick, feature);
    }
    if (found != nullptr) {
      DEBUG_LOG("%s(), -fuzzySearch featureCategoryPath %s found. \n", __FUNCTION__, "");
      return found;
    }
  }
  // An empty-path entry matches any category path; it is null when the feature has none.
  return findPath(feature, "");
}

int featureIsCategoryPathSupport(Feature* feature, const char* categoryPath) {
  if (feature == nullptr) {
    ERR_LOG("%s(), feature is NULL\n", __FUNCTION__);
    return 0;
  }
  if (categoryPath == nullptr) {
    ERR_LOG("%s(), categoryPath is NULL\n", __FUNCTION__);
    return 0;
  }
  // The empty-path check comes before normalisation, so a feature listed for every path is
  // supported even where normalisation would fail.
  if (searchFeatureCategoryPath(feature, "") != nullptr) {
    return 1;  // listed for the empty path: applies everywhere
  }
  // The returned string is owned here and freed once the search has used it.
  UT_string* groupPath = utilNormalizeCategoryGroupPathForAudioType(categoryPath, feature->audioType);
  if (groupPath == nullptr) {
    ERR_LOG("%s(), Cannot normalize categoryPath for %s AudioType. (path = %s)\n", __FUNCTION__,
            feature->audioType ? feature->audioType->name : "NULL", categoryPath);
    return 0;
  }
  int supported = searchFeatureCategoryPath(feature, utstring_body(groupPath)) != nullptr;
  utstring_free(groupPath);
  return supported;
}

// Returns 1 for an empty path, and otherwise only when each comma-separated piece passes
// audioTypeValidCategoryGroupName for the feature's audio type; a null path gives 0.
int categoryPathValidation(CategoryPath* categoryPath) {
  if (categoryPath == nullptr || categoryPath->path == nullptr) {
    ERR_LOG("%s(), categoryPath is NULL\n", __FUNCTION__);
    return 0;
  }
  const char* path = categoryPath->path;
  if (path[0] == '\0') {
    return 1;
  }
  AudioType* audioType = categoryPath->feature ? categoryPath->feature->audioType : nullptr;
  // Every piece between commas must name a group; an empty piece names none.
  for (const char* piece = path;; piece++) {
    // For "A,B" the first pass takes "A" (len 1) and stops on the comma; the loop's piece++ steps
    // past it, and the second pass takes "B" and ends at the terminator. A trailing comma leaves
    // an empty last piece to check.
    size_t len = strcspn(piece, ",");
    std::string group(piece, len);
    if (!audioTypeValidCategoryGroupName(audioType, group.c_str())) {
      return 0;
    }
    piece += len;
    if (*piece == '\0') {
      return 1;
    }
  }
}

}  // extern "C"
