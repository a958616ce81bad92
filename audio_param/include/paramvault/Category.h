/* libparamvault-vnd: category types, category groups, categories, aliases and
 * category paths of an audio type. Flat C interface: 1 is success and 0
 * failure, pointers are null on failure. */
#ifndef PARAMVAULT_CATEGORY_H
#define PARAMVAULT_CATEGORY_H

#include <stddef.h>

#include <paramvault/AudioType.h>
#include <uthash.h>
#include <utstring.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CategoryGroup CategoryGroup;
typedef struct Category Category;
typedef struct CategoryAlias CategoryAlias;
typedef struct StrPair StrPair;

/* Category.parentType: what `parent` points to. */
#define CATEGORY_PARENT_TYPE_GROUP 0
#define CATEGORY_PARENT_TYPE_TYPE 1

/* One dimension of an audio type (band, profile, ...). */
struct CategoryType {
  char* wording;                    /* display text; key in AudioType.categoryTypeHash */
  char* name;                       /* the name used in category paths */
  int visible;                      /* 0 when "visible" is "false" */
  CategoryGroup* categoryGroupHash; /* groups keyed by wording, file order */
  Category* categoryHash;           /* direct categories keyed by wording, file order */
  Category* allCategoryHash;        /* every category, direct or grouped, keyed by name */
  CategoryAlias* categoryAliasHash; /* aliases of all its categories, keyed by alias */
  AudioType* audioType;             /* owner */
  UT_hash_handle hh;
};

/* A named group of categories of one category type. */
struct CategoryGroup {
  char* wording; /* key in CategoryType.categoryGroupHash */
  char* name;
  int visible;
  Category* categoryHash;     /* its categories keyed by wording, file order */
  CategoryType* categoryType; /* owner */
  UT_hash_handle hh;
};

/* One value of a category type. It sits in two tables at once: its parent's
 * categoryHash (hh, by wording) and its type's allCategoryHash (hhAll, by name). */
struct Category {
  char* wording;
  char* name;
  int visible;
  void* parent;   /* CategoryType* or CategoryGroup*, as parentType says */
  int parentType; /* CATEGORY_PARENT_TYPE_TYPE or CATEGORY_PARENT_TYPE_GROUP */
  UT_hash_handle hh;
  UT_hash_handle hhAll;
};

/* Another name of a category, usable in category paths. */
struct CategoryAlias {
  char* alias; /* key in CategoryType.categoryAliasHash */
  Category* category;
  UT_hash_handle hh;
};

/* A key and value pair of texts (the pairs of a category path). */
struct StrPair {
  char* key;
  char* value;
  UT_hash_handle hh;
};

/* Records: each create copies its strings (a null string becomes an empty copy). */
CategoryType* categoryTypeCreate(const char* name, const char* wording, AudioType* audioType, int visible);
void categoryTypeRelease(CategoryType* categoryType);
CategoryGroup* categoryGroupCreate(const char* name, const char* wording, CategoryType* categoryType,
                                   int visible);
void categoryGroupRelease(CategoryGroup* categoryGroup);
Category* categoryCreate(const char* name, const char* wording, int parentType, void* parent, int visible);
void categoryRelease(Category* category);
CategoryAlias* categoryAliasCreate(const char* alias, Category* category);
void categoryAliasRelease(CategoryAlias* categoryAlias);
StrPair* strPairCreate(const char* key, const char* value);
void strPairRelease(StrPair* strPair);

/* Load stage 1 step 1: the tables built from ParamUnitDesc/CategoryTypeList. */
int audioTypeLoadCategoryTypeHash(AudioType* audioType);

/* Category types of an audio type. */
size_t audioTypeGetNumOfCategoryType(AudioType* audioType);
CategoryType* audioTypeGetCategoryTypeByIndex(AudioType* audioType, size_t index);
CategoryType* audioTypeGetCategoryTypeByName(AudioType* audioType, const char* name);
CategoryType* audioTypeGetCategoryTypeByWording(AudioType* audioType, const char* wording);

/* Categories and groups of a category type. */
size_t categoryTypeGetNumOfCategory(CategoryType* categoryType);
size_t categoryTypeGetNumOfAllCategory(CategoryType* categoryType);
size_t categoryTypeGetNumOfCategoryGroup(CategoryType* categoryType);
Category* categoryTypeGetCategoryByIndex(CategoryType* categoryType, size_t index);
Category* categoryTypeGetAllCategoryByIndex(CategoryType* categoryType, size_t index);
CategoryGroup* categoryTypeGetCategoryGroupByIndex(CategoryType* categoryType, size_t index);
Category* categoryTypeGetCategoryByName(CategoryType* categoryType, const char* name);
Category* categoryTypeGetCategoryByWording(CategoryType* categoryType, const char* wording);
CategoryGroup* categoryTypeGetCategoryGroupByWording(CategoryType* categoryType, const char* wording);
CategoryAlias* categoryTypeGetCategoryByAlias(CategoryType* categoryType, const char* alias);

size_t categoryGroupGetNumOfCategory(CategoryGroup* categoryGroup);
Category* categoryGroupGetCategoryByIndex(CategoryGroup* categoryGroup, size_t index);
Category* categoryGroupGetCategoryByWording(CategoryGroup* categoryGroup, const char* wording);

/* Category paths: "Type,Category,Type,Category,..." in any order. The
 * normalised form lists the categories in the file order of their types; the
 * caller frees the result with utstring_free. */
UT_string* utilNormalizeCategoryPathForAudioType(const char* categoryPath, AudioType* audioType);
UT_string* utilNormalizeCategoryGroupPathForAudioType(const char* categoryPath, AudioType* audioType);
int utilCompNormalizeCategoryPath(AudioType* audioType, const char* srcCategoryPath,
                                  const char* dstCategoryPath);
int audioTypeValidCategoryGroupName(AudioType* audioType, const char* name);
int audioTypeIsHardCategoryGroup(AudioType* audioType, const char* name);

/* Called once per combination of categories: path holds the category names,
 * fullPath the type and category pairs. */
typedef void (*CATEGORY_PATH_HANDLER)(const char* path, const char* fullPath, void* arg);
int retrieveAllCategoryPath(AudioType* audioType, size_t typeIndex, size_t numTypes, size_t categoryIndex,
                            const char* path, const char* fullPath, CATEGORY_PATH_HANDLER handler, void* arg);

#ifdef __cplusplus
}
#endif

#endif
