// Conditions on feature options: an element whose "feature_option" condition
// is false is removed from the description document before the tables are
// built, and an audio type whose description root is false is dropped whole.
#include <string.h>

#include <paramvault/FeatureOption.h>

#include "XmlRecord.h"
#include "Log.h"
#include "XmlAttr.h"

namespace {

constexpr const char* kElemCategoryType = "CategoryType";
constexpr const char* kElemCategoryGroup = "CategoryGroup";
constexpr const char* kElemCategory = "Category";
constexpr const char* kElemField = "Field";

// The option a condition names: "!OPT" names OPT, negated.
const char* conditionOption(const char* condition, bool* negated) {
  *negated = condition[0] == '!';
  return *negated ? condition + 1 : condition;
}

// Removes every `elem` child of parent whose condition is false; calls
// keep(child) for each one that stays.
template <typename Keep>
void reviseChildren(AppHandle* appHandle, xmlNode* parent, const char* elem, Keep keep) {
  xmlNode* node = xmlFirstRecord(parent, elem);
  while (node != nullptr) {
    // The next record is taken before node may be freed, so no sibling is skipped.
    xmlNode* next = xmlNextRecord(node, elem);
    if (!removeNodeByFeatureOption(appHandle, node)) {
      keep(node);
    }
    node = next;
  }
}

void reviseParamUnit(AppHandle* appHandle, xmlNode* paramUnit) {
  for (xmlNode* param = xmlFirstRecord(paramUnit, ELEM_PARAM); param != nullptr;
       param = xmlNextRecord(param, ELEM_PARAM)) {
    reviseChildren(appHandle, param, kElemField, [](xmlNode*) {});
  }
}

void reviseCategoryTypeList(AppHandle* appHandle, xmlNode* categoryTypeList) {
  reviseChildren(appHandle, categoryTypeList, kElemCategoryType, [&](xmlNode* categoryType) {
    // A removed group takes its categories along, whatever their own conditions.
    reviseChildren(appHandle, categoryType, kElemCategoryGroup, [&](xmlNode* group) {
      reviseChildren(appHandle, group, kElemCategory, [](xmlNode*) {});
    });
    reviseChildren(appHandle, categoryType, kElemCategory, [](xmlNode*) {});
  });
}

// The description root, with the warnings of the element getters.
xmlNode* paramUnitDescNode(AudioType* audioType, const char* fun) {
  xmlNode* root = audioType != nullptr && audioType->paramUnitDescDoc != nullptr
                      ? xmlDocGetRootElement(audioType->paramUnitDescDoc)
                      : nullptr;
  if (root == nullptr) {
    WARN_LOG("%s(), No root element!\n", fun);
    return nullptr;
  }
  xmlNode* desc = findXmlNodeByElemName(root, ELEM_PARAM_UNIT_DESC);
  if (desc == nullptr) {
    WARN_LOG("%s(), No param unit desc node!\n", fun);
  }
  return desc;
}

xmlNode* descChild(AudioType* audioType, const char* elem, const char* missing, const char* fun) {
  xmlNode* desc = paramUnitDescNode(audioType, fun);
  if (desc == nullptr) {
    return nullptr;
  }
  xmlNode* node = desc->children ? findXmlNodeByElemName(desc->children, elem) : nullptr;
  if (node == nullptr) {
    WARN_LOG("%s(), %s\n", fun, missing);
  }
  return node;
}

}  // namespace

extern "C" {

int appHandleIsNodeFeatureOptionEnabled(AppHandle* appHandle, xmlNode* node, int defaultValue) {
  XmlAttr condition(node, ATTRI_FEATURE_OPTION);
  if (!condition.present()) {
    return defaultValue;
  }
  bool negated = false;
  const char* option = conditionOption(condition.str(), &negated);
  int enabled = appHandleIsFeatureOptionEnabled(appHandle, option);
  return negated ? !enabled : enabled;
}

int removeNodeByFeatureOption(AppHandle* appHandle, xmlNode* node) {
  if (node == nullptr || appHandleIsNodeFeatureOptionEnabled(appHandle, node, 1)) {
    return 0;
  }
  XmlAttr name(node, "name");
  XmlAttr condition(node, ATTRI_FEATURE_OPTION);
  bool negated = false;
  INFO_LOG("%s(), Remove %s category (%s feature option is disabled)\n", __FUNCTION__, name.shown(),
           conditionOption(condition.str(), &negated));
  xmlUnlinkNode(node);
  xmlFreeNode(node);
  return 1;
}

void appHandleRemoveAudioTypeByFeatureOptions(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return;
  }
  AudioType* audioType = appHandle->audioTypeHash ? (AudioType*)ELMT_FROM_HH(appHandle->audioTypeHash->hh.tbl,
                                                                             appHandle->audioTypeHash->hh.tbl->tail)
                                                  : nullptr;
  while (audioType != nullptr) {
    AudioType* prev = (AudioType*)audioType->hh.prev;
    xmlNode* root = audioType->paramUnitDescDoc ? xmlDocGetRootElement(audioType->paramUnitDescDoc) : nullptr;
    if (root != nullptr && strcmp((const char*)root->name, ELEM_PARAM_UNIT_DESC) == 0 &&
        !appHandleIsNodeFeatureOptionEnabled(appHandle, root, 1)) {
      INFO_LOG("%s(), %s AudioType's feature option is disabled, remove it!", __FUNCTION__, audioType->name);
      HASH_DEL(appHandle->audioTypeHash, audioType);
      audioTypeRelease(audioType);
    }
    audioType = prev;
  }
}

void appHandleReviseXmlDocByFeatureOptions(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return;
  }
  for (AudioType* t = appHandle->audioTypeHash; t != nullptr; t = (AudioType*)t->hh.next) {
    if (t->paramUnitDescDoc == nullptr) {
      continue;  // a type whose files failed to load has nothing to revise
    }
    if (xmlNode* paramUnit = audioTypeGetParamUnitNode(t)) {
      reviseParamUnit(appHandle, paramUnit);
    }
    if (xmlNode* categoryTypeList = audioTypeGetCategoryTypeListNode(t)) {
      reviseCategoryTypeList(appHandle, categoryTypeList);
    }
  }
}

xmlNode* audioTypeGetParamUnitDescNode(AudioType* audioType) {
  return paramUnitDescNode(audioType, __FUNCTION__);
}

xmlNode* audioTypeGetCategoryTypeListNode(AudioType* audioType) {
  return descChild(audioType, ELEM_CATEGORY_TYPE_LIST, "No category type list node!", __FUNCTION__);
}

xmlNode* audioTypeGetParamUnitNode(AudioType* audioType) {
  return descChild(audioType, ELEM_PARAM_UNIT, "No param unit node!", __FUNCTION__);
}

}  // extern "C"
