// Every combination of categories of an audio type, in odometer order (the
// last category type varies fastest).
#include <string>

#include <paramvault/Category.h>

#include "Log.h"

extern "C" {

// Recursive: each call handles category type typeIndex, appends each of its categories to both
// paths and recurses with typeIndex + 1. Once typeIndex reaches numTypes, the handler gets the
// finished pair, e.g. "NB,Normal" and "Band,NB,Profile,Normal". categoryIndex picks the first
// category only at this level, since deeper levels start at 0. With numTypes 0 the handler runs
// once with empty strings. Any failure stops the whole walk with 0.
int retrieveAllCategoryPath(AudioType* audioType, size_t typeIndex, size_t numTypes, size_t categoryIndex,
                            const char* path, const char* fullPath, CATEGORY_PATH_HANDLER handler,
                            void* arg) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  if (handler == nullptr) {
    ERR_LOG("%s(), handler is NULL\n", __FUNCTION__);
    return 0;
  }
  const char* prefix = path != nullptr ? path : "";
  const char* fullPrefix = fullPath != nullptr ? fullPath : "";
  if (typeIndex >= numTypes) {
    handler(prefix, fullPrefix, arg);
    return 1;
  }
  CategoryType* categoryType = audioTypeGetCategoryTypeByIndex(audioType, typeIndex);
  if (categoryType == nullptr) {
    ERR_LOG("%s(), %s AudioType has no category type %zu (of %zu)\n", __FUNCTION__, audioType->name,
            typeIndex, numTypes);
    return 0;
  }
  // One level per category type; the categories of this level in a loop.
  for (const Category* category = categoryTypeGetAllCategoryByIndex(categoryType, categoryIndex);
       category != nullptr; category = (const Category*)category->hhAll.next) {
    // Both strings live until the end of this iteration, so their c_str pointers stay valid
    // through the recursive call and the handler.
    std::string nextPath = *prefix != '\0' ? std::string(prefix) + "," + category->name : category->name;
    std::string nextFullPath = (*fullPrefix != '\0' ? std::string(fullPrefix) + "," : std::string()) +
                               categoryType->name + "," + category->name;
    if (!retrieveAllCategoryPath(audioType, typeIndex + 1, numTypes, 0, nextPath.c_str(),
                                 nextFullPath.c_str(), handler, arg)) {
      return 0;
    }
  }
  return 1;
}

}  // extern "C"
