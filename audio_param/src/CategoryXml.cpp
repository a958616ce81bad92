// Load stage 1 step 1: category types, groups, categories and aliases from the
// CategoryTypeList of the description file.
#include <string.h>

#include <string>

#include <paramvault/Category.h>

#include "Log.h"
#include "XmlAttr.h"

namespace {

constexpr const char* kElemCategoryType = "CategoryType";
constexpr const char* kElemCategoryGroup = "CategoryGroup";
constexpr const char* kElemCategory = "Category";

// The attributes every category record reads.
struct RecordAttrs {
  explicit RecordAttrs(xmlNode* node)
      : name(xmlNodeGetProp(node, "name")),
        wording(xmlNodeGetWording(node)),
        visibleAttr(xmlNodeGetProp(node, "visible")) {}
  int visible() const { return !(visibleAttr.present() && strcmp(visibleAttr.str(), "false") == 0); }
  XmlAttr name, wording, visibleAttr;
};

// The first element named `elem` at or after `node`; null without noise at the end of a list.
xmlNode* nextElement(xmlNode* node, const char* elem) {
  return node != nullptr ? findXmlNodeByElemName(node, elem) : nullptr;
}

xmlNode* categoryTypeListNode(AudioType* audioType) {
  xmlNode* root = audioType->paramUnitDescDoc ? xmlDocGetRootElement(audioType->paramUnitDescDoc) : nullptr;
  if (root == nullptr || strcmp((const char*)root->name, ELEM_PARAM_UNIT_DESC) != 0) {
    return nullptr;
  }
  return nextElement(root->children, ELEM_CATEGORY_TYPE_LIST);
}

// A record without a name cannot be named in a category path nor keyed: it is left out.
bool hasName(const RecordAttrs& attrs, AudioType* audioType, const char* elem) {
  if (!attrs.name.present()) {
    WARN_LOG("%s(), %s AudioType: %s element without name is ignored\n", "audioTypeLoadCategoryTypeHash",
             audioType->name, elem);
    return false;
  }
  return true;
}

// "a,b,c" gives three aliases, empty pieces skipped; a value without a comma is
// one alias taken whole, even when empty.
void addAliases(CategoryType* categoryType, Category* category, const char* aliasText) {
  auto add = [&](const std::string& alias) {
    CategoryAlias* categoryAlias = categoryAliasCreate(alias.c_str(), category);
    HASH_ADD_KEYPTR(hh, categoryType->categoryAliasHash, categoryAlias->alias, strlen(categoryAlias->alias),
                    categoryAlias);
  };
  if (strchr(aliasText, ',') == nullptr) {
    add(aliasText);
    return;
  }
  for (const char* piece = aliasText; *piece != '\0';) {
    size_t len = strcspn(piece, ",");
    if (len > 0) {
      add(std::string(piece, len));
    }
    piece += len;
    if (*piece == ',') piece++;
  }
}

// One Category element under `parent` (the type itself or one of its groups).
void loadCategory(xmlNode* node, CategoryType* categoryType, CategoryGroup* group) {
  RecordAttrs attrs(node);
  if (!hasName(attrs, categoryType->audioType, kElemCategory)) {
    return;
  }
  XmlAttr aliasAttr(xmlNodeGetProp(node, "alias"));
  Category* category = group != nullptr
                           ? categoryCreate(attrs.name.str(), attrs.wording.str(),
                                            CATEGORY_PARENT_TYPE_GROUP, group, attrs.visible())
                           : categoryCreate(attrs.name.str(), attrs.wording.str(),
                                            CATEGORY_PARENT_TYPE_TYPE, categoryType, attrs.visible());
  Category*& parentHash = group != nullptr ? group->categoryHash : categoryType->categoryHash;
  HASH_ADD_KEYPTR(hh, parentHash, category->wording, strlen(category->wording), category);
  HASH_ADD_KEYPTR(hhAll, categoryType->allCategoryHash, category->name, strlen(category->name), category);
  if (aliasAttr.present()) {
    addAliases(categoryType, category, aliasAttr.str());
  }
}

void loadCategoryGroup(xmlNode* node, CategoryType* categoryType) {
  RecordAttrs attrs(node);
  if (!hasName(attrs, categoryType->audioType, kElemCategoryGroup)) {
    return;
  }
  CategoryGroup* group =
      categoryGroupCreate(attrs.name.str(), attrs.wording.str(), categoryType, attrs.visible());
  HASH_ADD_KEYPTR(hh, categoryType->categoryGroupHash, group->wording, strlen(group->wording), group);
  for (xmlNode* child = nextElement(node->children, kElemCategory); child != nullptr;
       child = nextElement(child->next, kElemCategory)) {
    loadCategory(child, categoryType, group);
  }
}

void loadCategoryType(xmlNode* node, AudioType* audioType) {
  RecordAttrs attrs(node);
  if (!hasName(attrs, audioType, kElemCategoryType)) {
    return;
  }
  CategoryType* categoryType =
      categoryTypeCreate(attrs.name.str(), attrs.wording.str(), audioType, attrs.visible());
  HASH_ADD_KEYPTR(hh, audioType->categoryTypeHash, categoryType->wording, strlen(categoryType->wording),
                  categoryType);
  // Categories and groups in document order, so that the all-category table
  // lists group members where their group stands.
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) {
      continue;
    }
    if (strcmp((const char*)child->name, kElemCategory) == 0) {
      loadCategory(child, categoryType, nullptr);
    } else if (strcmp((const char*)child->name, kElemCategoryGroup) == 0) {
      loadCategoryGroup(child, categoryType);
    }
  }
}

}  // namespace

extern "C" {

int audioTypeLoadCategoryTypeHash(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  // Without the list, or with a list holding no node at all, the stage stops here.
  xmlNode* list = categoryTypeListNode(audioType);
  if (list == nullptr || list->children == nullptr) {
    return 0;
  }
  // Every CategoryType of the list is read, the first one too when the file
  // has no white space before it.
  for (xmlNode* node = nextElement(list->children, kElemCategoryType); node != nullptr;
       node = nextElement(node->next, kElemCategoryType)) {
    loadCategoryType(node, audioType);
  }
  return 1;
}

}  // extern "C"
