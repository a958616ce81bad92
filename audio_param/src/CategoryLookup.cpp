// Counting and finding category types, groups, categories and aliases. Index
// access follows table order, which is file order.
#include <string.h>

#include <paramvault/Category.h>

#include "Log.h"

namespace {

// The index-th record of a table threaded through the handle `hh`.
template <typename T>
T* nthRecord(T* head, size_t index, UT_hash_handle T::*hh) {
  // The walk follows the table's insertion order through the chosen handle, so it costs index
  // steps. An index at or past the count returns null. For example, with 3 records, index 2 gives
  // the third and index 3 gives null.
  T* record = head;
  for (size_t i = 0; record != nullptr && i < index; i++) {
    record = (T*)(record->*hh).next;
  }
  return record;
}

template <typename T>
T* findByWording(T* head, const char* wording) {
  T* found = nullptr;
  HASH_FIND_STR(head, wording, found);
  return found;
}

}  // namespace

extern "C" {

size_t audioTypeGetNumOfCategoryType(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  // The count is read from the table header without walking the table, and an empty table gives 0.
  return HASH_COUNT(audioType->categoryTypeHash);
}

CategoryType* audioTypeGetCategoryTypeByIndex(AudioType* audioType, size_t index) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  return nthRecord(audioType->categoryTypeHash, index, &CategoryType::hh);
}

CategoryType* audioTypeGetCategoryTypeByName(AudioType* audioType, const char* name) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (name == nullptr) {
    ERR_LOG("%s(), name is NULL\n", __FUNCTION__);
    return nullptr;
  }
  // Names are not the hash key here, so the scan is linear in file order and the first match wins.
  for (CategoryType* t = audioType->categoryTypeHash; t != nullptr; t = (CategoryType*)t->hh.next) {
    if (strcmp(t->name, name) == 0) {
      return t;
    }
  }
  return nullptr;
}

CategoryType* audioTypeGetCategoryTypeByWording(AudioType* audioType, const char* wording) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (wording == nullptr) {
    ERR_LOG("%s(), wording is NULL\n", __FUNCTION__);
    return nullptr;
  }
  return findByWording(audioType->categoryTypeHash, wording);
}

size_t categoryTypeGetNumOfCategory(CategoryType* categoryType) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(categoryType->categoryHash);
}

size_t categoryTypeGetNumOfAllCategory(CategoryType* categoryType) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return 0;
  }
  // All categories are threaded through hhAll, separate from hh, so their count comes from that
  // handle.
  return HASH_CNT(hhAll, categoryType->allCategoryHash);
}

size_t categoryTypeGetNumOfCategoryGroup(CategoryType* categoryType) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), CategoryType is NULL\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(categoryType->categoryGroupHash);
}

Category* categoryTypeGetCategoryByIndex(CategoryType* categoryType, size_t index) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  // Only direct categories are indexed here; categories inside groups are not.
  return nthRecord(categoryType->categoryHash, index, &Category::hh);
}

Category* categoryTypeGetAllCategoryByIndex(CategoryType* categoryType, size_t index) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  // Indexes run over every category, grouped and direct, in the order they were linked into hhAll.
  return nthRecord(categoryType->allCategoryHash, index, &Category::hhAll);
}

CategoryGroup* categoryTypeGetCategoryGroupByIndex(CategoryType* categoryType, size_t index) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), CategoryType is NULL\n", __FUNCTION__);
    return nullptr;
  }
  return nthRecord(categoryType->categoryGroupHash, index, &CategoryGroup::hh);
}

Category* categoryTypeGetCategoryByName(CategoryType* categoryType, const char* name) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  if (name == nullptr) {
    ERR_LOG("%s(), name is NULL\n", __FUNCTION__);
    return nullptr;
  }
  // Grouped categories first, groups in file order, then the direct ones.
  for (CategoryGroup* g = categoryType->categoryGroupHash; g != nullptr; g = (CategoryGroup*)g->hh.next) {
    // When names repeat, a category in an earlier group wins over later groups and over direct
    // categories.
    for (Category* c = g->categoryHash; c != nullptr; c = (Category*)c->hh.next) {
      if (strcmp(c->name, name) == 0) {
        return c;
      }
    }
  }
  for (Category* c = categoryType->categoryHash; c != nullptr; c = (Category*)c->hh.next) {
    if (strcmp(c->name, name) == 0) {
      return c;
    }
  }
  return nullptr;
}

Category* categoryTypeGetCategoryByWording(CategoryType* categoryType, const char* wording) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  if (wording == nullptr) {
    ERR_LOG("%s(), wording is NULL\n", __FUNCTION__);
    return nullptr;
  }
  // Only the direct table is searched, so a category inside a group is not found here.
  return findByWording(categoryType->categoryHash, wording);
}

CategoryGroup* categoryTypeGetCategoryGroupByWording(CategoryType* categoryType, const char* wording) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  if (wording == nullptr) {
    ERR_LOG("%s(), wording is NULL\n", __FUNCTION__);
    return nullptr;
  }
  return findByWording(categoryType->categoryGroupHash, wording);
}

CategoryAlias* categoryTypeGetCategoryByAlias(CategoryType* categoryType, const char* alias) {
  if (categoryType == nullptr) {
    ERR_LOG("%s(), categoryType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  if (alias == nullptr) {
    ERR_LOG("%s(), alias is NULL\n", __FUNCTION__);
    return nullptr;
  }
  // The alias record is returned, and callers reach the category through its category link.
  return findByWording(categoryType->categoryAliasHash, alias);
}

size_t categoryGroupGetNumOfCategory(CategoryGroup* categoryGroup) {
  if (categoryGroup == nullptr) {
    ERR_LOG("%s(), categoryGroup is NULL!\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(categoryGroup->categoryHash);
}

// Only this group's own categories are indexed, in file order.
Category* categoryGroupGetCategoryByIndex(CategoryGroup* categoryGroup, size_t index) {
  if (categoryGroup == nullptr) {
    ERR_LOG("%s(), categoryGroup is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  return nthRecord(categoryGroup->categoryHash, index, &Category::hh);
}

Category* categoryGroupGetCategoryByWording(CategoryGroup* categoryGroup, const char* wording) {
  if (categoryGroup == nullptr) {
    ERR_LOG("%s(), categoryGroup is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  if (wording == nullptr) {
    ERR_LOG("%s(), wording is NULL\n", __FUNCTION__);
    return nullptr;
  }
  // Only this group's categories are searched, by the table's key.
  return findByWording(categoryGroup->categoryHash, wording);
}

}  // extern "C"
