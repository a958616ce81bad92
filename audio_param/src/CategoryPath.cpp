// Category paths: parsing "Type,Category,..." pairs and writing them in the
// canonical form the parameter tree is keyed by (categories, or their groups,
// in the file order of their category types).
#include <stdlib.h>
#include <string.h>

#include <paramvault/Category.h>

#include "Log.h"

namespace {

// Categories that count as groups of their own although no group declares them.
struct HardCategoryGroup {
  const char* audioType;
  const char* categoryType;
  const char* category;
};
constexpr HardCategoryGroup kHardCategoryGroups[] = {
    {"Speech", "Band", "NB"},
    {"Speech", "Band", "WB"},
};

// Linear scan of the table. A null categoryType matches any category type, which lets
// audioTypeIsHardCategoryGroup test a bare name; for example ("Speech", nullptr, "WB") gives true
// and ("Speech", "Band", "SWB") gives false. audioType and category must not be null.
bool isHardCategoryGroup(const char* audioType, const char* categoryType, const char* category) {
  for (const HardCategoryGroup& row : kHardCategoryGroups) {
    if (strcmp(row.audioType, audioType) == 0 &&
        (categoryType == nullptr || strcmp(row.categoryType, categoryType) == 0) &&
        strcmp(row.category, category) == 0) {
      return true;
    }
  }
  return false;
}

// The (category type name, category) pairs of a path, keyed by type name; a
// type named twice keeps its later category. A last piece without a partner
// and empty pieces ("a,,b") are skipped.
StrPair* parsePairs(const char* path) {
  StrPair* pairs = nullptr;
  // strtok_r writes NUL bytes into the text it splits, so the split runs on a copy rather than on
  // the caller's path.
  char* copy = strdup(path);
  char* save = nullptr;
  // Tokens are taken two at a time: the loop token is the type name and the next one is its
  // category. strtok_r merges runs of commas, which is why empty pieces vanish. For example
  // "Band,NB,Profile,Normal,Band,WB" ends with Band→WB and Profile→Normal.
  for (char* key = strtok_r(copy, ",", &save); key != nullptr; key = strtok_r(nullptr, ",", &save)) {
    char* value = strtok_r(nullptr, ",", &save);
    if (value == nullptr) {
      break;
    }
    StrPair* pair = nullptr;
    HASH_FIND_STR(pairs, key, pair);
    // The earlier pair of a repeated type name is removed and released before the new one is
    // added, so the hash never holds two entries with one key.
    if (pair != nullptr) {
      HASH_DEL(pairs, pair);
      strPairRelease(pair);
    }
    pair = strPairCreate(key, value);
    HASH_ADD_KEYPTR(hh, pairs, pair->key, strlen(pair->key), pair);
  }
  free(copy);
  return pairs;
}

// HASH_ITER saves the next entry before running the body, so deleting the current entry inside the
// loop is allowed.
void releasePairs(StrPair* pairs) {
  StrPair *pair, *next;
  HASH_ITER(hh, pairs, pair, next) {
    HASH_DEL(pairs, pair);
    strPairRelease(pair);
  }
}

// What one named category contributes to the result: a text, or null for nothing.
typedef const char* (*PathPart)(AudioType* audioType, CategoryType* categoryType, const char* category);

// An alias is replaced by the name of the category it stands for. Any other text passes through
// unchanged, even an unknown name, so every type named in the path appears in the result.
const char* categoryPart(AudioType*, CategoryType* categoryType, const char* category) {
  CategoryAlias* alias = categoryTypeGetCategoryByAlias(categoryType, category);
  return alias != nullptr ? alias->category->name : category;
}

// Null unless the category sits directly in a group, in which case parent points at a
// CategoryGroup.
const char* groupOf(const Category* category) {
  return category != nullptr && category->parentType == CATEGORY_PARENT_TYPE_GROUP
             ? ((const CategoryGroup*)category->parent)->name
             : nullptr;
}

const char* groupPart(AudioType* audioType, CategoryType* categoryType, const char* category) {
  // An alias stands for its category: its group, else the group or hard group
  // of the aliased category's name.
  const char* name = category;
  if (CategoryAlias* alias = categoryTypeGetCategoryByAlias(categoryType, category)) {
    if (const char* group = groupOf(alias->category)) {
      return group;
    }
    name = alias->category->name;
  }
  // A plain name, or the name behind an alias whose category has no group, is looked up by name in
  // this category type.
  if (const char* group = groupOf(categoryTypeGetCategoryByName(categoryType, name))) {
    return group;
  }
  // The hard table comes last: Speech, Band, NB with no declared group returns "NB" itself as the
  // group.
  if (isHardCategoryGroup(audioType->name, categoryType->name, name)) {
    return name;
  }
  WARN_LOG("%s(), Cannot get the categroup name of %s category!\n",
           "utilNormalizeCategoryGroupPathForAudioType", category);
  // A null return makes normalize leave this type out of the group path.
  return nullptr;
}

// Shared by both exported normalizers: `part` decides what each type contributes, and `fun` is the
// name logged. The text is built in the order of the audio type's category types, not the path's
// order, so "Profile,Normal,Band,NB" and "Band,NB,Profile,Normal" give the same result. Path types
// the audio type lacks are ignored. The caller frees the result.
UT_string* normalize(const char* path, AudioType* audioType, PathPart part, const char* fun) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", fun);
    return nullptr;
  }
  if (path == nullptr) {
    ERR_LOG("%s(), categoryPath is NULL\n", fun);
    return nullptr;
  }
  UT_string* result;
  utstring_new(result);
  StrPair* pairs = parsePairs(path);
  // A path with no complete pair yields an empty string, not null.
  if (pairs == nullptr) {
    return result;
  }
  for (CategoryType* t = audioType->categoryTypeHash; t != nullptr; t = (CategoryType*)t->hh.next) {
    StrPair* pair = nullptr;
    HASH_FIND_STR(pairs, t->name, pair);
    const char* text = pair != nullptr ? part(audioType, t, pair->value) : nullptr;
    if (text != nullptr) {
      utstring_printf(result, "%s,", text);
    }
  }
  // Every text was written with a trailing comma. The last comma is cut and the length field i set
  // to match, so "NB,Normal," becomes "NB,Normal". With nothing written there is no comma and the
  // string stays empty.
  if (char* last = strrchr(utstring_body(result), ',')) {
    *last = '\0';
    result->i = (size_t)(last - utstring_body(result));
  }
  releasePairs(pairs);
  return result;
}

}  // namespace

extern "C" {

UT_string* utilNormalizeCategoryPathForAudioType(const char* categoryPath, AudioType* audioType) {
  return normalize(categoryPath, audioType, categoryPart, __FUNCTION__);
}

UT_string* utilNormalizeCategoryGroupPathForAudioType(const char* categoryPath, AudioType* audioType) {
  return normalize(categoryPath, audioType, groupPart, __FUNCTION__);
}

// Gives 1 when both paths name the same categories once normalized, e.g. "Band,WB,Profile,Normal"
// against "Profile,Normal,Band,WB". Identical texts return 1 before any normalizing, even with a
// null audioType. Otherwise a null audioType makes both results null and the answer 0.
int utilCompNormalizeCategoryPath(AudioType* audioType, const char* srcCategoryPath,
                                  const char* dstCategoryPath) {
  if (srcCategoryPath == nullptr || dstCategoryPath == nullptr) {
    ERR_LOG("%s(), categoryPath is NULL (src = %s, dst = %s)\n", __FUNCTION__,
            srcCategoryPath ? srcCategoryPath : "NULL", dstCategoryPath ? dstCategoryPath : "NULL");
    return 0;
  }
  if (strcmp(srcCategoryPath, dstCategoryPath) == 0) {
    return 1;
  }
  UT_string* src = utilNormalizeCategoryPathForAudioType(srcCategoryPath, audioType);
  UT_string* dst = utilNormalizeCategoryPathForAudioType(dstCategoryPath, audioType);
  int equal = src != nullptr && dst != nullptr && strcmp(utstring_body(src), utstring_body(dst)) == 0;
  if (equal) {
    INFO_LOG("%s(), Src path %s and dst path %s are equal to %s\n", __FUNCTION__, srcCategoryPath,
             dstCategoryPath, utstring_body(src));
  }
  if (src != nullptr) utstring_free(src);
  if (dst != nullptr) utstring_free(dst);
  return equal;
}

int audioTypeIsHardCategoryGroup(AudioType* audioType, const char* name) {
  if (audioType == nullptr || name == nullptr) {
    return 0;
  }
  return isHardCategoryGroup(audioType->name, nullptr, name);
}

// The hard table is checked first, then each category type's group hash. That hash is keyed by
// group wording as loaded, so name is matched against wordings.
int audioTypeValidCategoryGroupName(AudioType* audioType, const char* name) {
  if (audioTypeIsHardCategoryGroup(audioType, name)) {
    return 1;
  }
  if (audioType == nullptr || name == nullptr) {
    return 0;
  }
  for (CategoryType* t = audioType->categoryTypeHash; t != nullptr; t = (CategoryType*)t->hh.next) {
    CategoryGroup* group = nullptr;
    HASH_FIND_STR(t->categoryGroupHash, name, group);
    if (group != nullptr) {
      return 1;
    }
  }
  return 0;
}

}  // extern "C"
