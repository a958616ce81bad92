// The category records: create and release of category types, groups,
// categories, aliases and the text pairs of category paths.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/Category.h>

// Field order of the records.
static_assert(offsetof(CategoryType, wording) < offsetof(CategoryType, name) &&
                  offsetof(CategoryType, name) < offsetof(CategoryType, visible) &&
                  offsetof(CategoryType, visible) < offsetof(CategoryType, categoryGroupHash) &&
                  offsetof(CategoryType, categoryGroupHash) < offsetof(CategoryType, categoryHash) &&
                  offsetof(CategoryType, categoryHash) < offsetof(CategoryType, allCategoryHash) &&
                  offsetof(CategoryType, allCategoryHash) < offsetof(CategoryType, categoryAliasHash) &&
                  offsetof(CategoryType, categoryAliasHash) < offsetof(CategoryType, audioType),
              "CategoryType field order");
static_assert(offsetof(CategoryGroup, wording) < offsetof(CategoryGroup, name) &&
                  offsetof(CategoryGroup, name) < offsetof(CategoryGroup, visible) &&
                  offsetof(CategoryGroup, visible) < offsetof(CategoryGroup, categoryHash) &&
                  offsetof(CategoryGroup, categoryHash) < offsetof(CategoryGroup, categoryType),
              "CategoryGroup field order");
static_assert(offsetof(Category, wording) < offsetof(Category, name) &&
                  offsetof(Category, name) < offsetof(Category, visible) &&
                  offsetof(Category, visible) < offsetof(Category, parent) &&
                  offsetof(Category, parent) < offsetof(Category, parentType),
              "Category field order");
static_assert(offsetof(CategoryAlias, alias) < offsetof(CategoryAlias, category),
              "CategoryAlias field order");

namespace {

// A null text becomes an empty copy. Name, wording and alias fields are therefore always heap
// strings that free and the strcmp lookups can take.
char* copyText(const char* text) { return strdup(text != nullptr ? text : ""); }

}  // namespace

extern "C" {

// All tables start empty. audioType is a back link that is not owned or freed here.
CategoryType* categoryTypeCreate(const char* name, const char* wording, AudioType* audioType, int visible) {
  CategoryType* categoryType = (CategoryType*)calloc(1, sizeof(CategoryType));
  categoryType->wording = copyText(wording);
  categoryType->name = copyText(name);
  categoryType->visible = visible;
  categoryType->audioType = audioType;
  return categoryType;
}

void categoryTypeRelease(CategoryType* categoryType) {
  if (categoryType == nullptr) {
    return;
  }
  // The all-category table only links categories owned by groups and by the
  // direct table; unlink it first so no freed category is touched.
  HASH_CLEAR(hhAll, categoryType->allCategoryHash);
  // Releasing an alias frees only its own text, never the category it points to, so aliases can go
  // before the categories.
  CategoryAlias *alias, *nextAlias;
  HASH_ITER(hh, categoryType->categoryAliasHash, alias, nextAlias) {
    HASH_DEL(categoryType->categoryAliasHash, alias);
    categoryAliasRelease(alias);
  }
  // Each group frees its own categories. The direct table below holds the rest.
  CategoryGroup *group, *nextGroup;
  HASH_ITER(hh, categoryType->categoryGroupHash, group, nextGroup) {
    HASH_DEL(categoryType->categoryGroupHash, group);
    categoryGroupRelease(group);
  }
  Category *category, *nextCategory;
  HASH_ITER(hh, categoryType->categoryHash, category, nextCategory) {
    HASH_DEL(categoryType->categoryHash, category);
    categoryRelease(category);
  }
  free(categoryType->wording);
  free(categoryType->name);
  free(categoryType);
}

CategoryGroup* categoryGroupCreate(const char* name, const char* wording, CategoryType* categoryType,
                                   int visible) {
  CategoryGroup* group = (CategoryGroup*)calloc(1, sizeof(CategoryGroup));
  group->wording = copyText(wording);
  group->name = copyText(name);
  group->visible = visible;
  group->categoryType = categoryType;
  return group;
}

void categoryGroupRelease(CategoryGroup* categoryGroup) {
  if (categoryGroup == nullptr) {
    return;
  }
  Category *category, *next;
  HASH_ITER(hh, categoryGroup->categoryHash, category, next) {
    HASH_DEL(categoryGroup->categoryHash, category);
    categoryRelease(category);
  }
  free(categoryGroup->wording);
  free(categoryGroup->name);
  free(categoryGroup);
}

// parent and parentType are only stored. Neither create nor release reads them, and parent is not
// owned.
Category* categoryCreate(const char* name, const char* wording, int parentType, void* parent, int visible) {
  Category* category = (Category*)calloc(1, sizeof(Category));
  category->wording = copyText(wording);
  category->name = copyText(name);
  category->visible = visible;
  category->parent = parent;
  category->parentType = parentType;
  return category;
}

// The record is not unlinked from any table, so callers must HASH_DEL it first, as the release
// loops above do.
void categoryRelease(Category* category) {
  if (category == nullptr) {
    return;
  }
  free(category->wording);
  free(category->name);
  free(category);
}

// The category is only linked, never owned, by the alias.
CategoryAlias* categoryAliasCreate(const char* alias, Category* category) {
  CategoryAlias* categoryAlias = (CategoryAlias*)calloc(1, sizeof(CategoryAlias));
  categoryAlias->alias = copyText(alias);
  categoryAlias->category = category;
  return categoryAlias;
}

void categoryAliasRelease(CategoryAlias* categoryAlias) {
  if (categoryAlias == nullptr) {
    return;
  }
  free(categoryAlias->alias);
  free(categoryAlias);
}

// Both texts are copied, with null stored as an empty string.
StrPair* strPairCreate(const char* key, const char* value) {
  StrPair* pair = (StrPair*)calloc(1, sizeof(StrPair));
  pair->key = copyText(key);
  pair->value = copyText(value);
  return pair;
}

void strPairRelease(StrPair* strPair) {
  if (strPair == nullptr) {
    return;
  }
  free(strPair->key);
  free(strPair->value);
  free(strPair);
}

}  // extern "C"
