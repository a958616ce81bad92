// The tree view records (view, roots, features, their fields and category
// paths) and the lookups of roots and features.
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamTreeView.h>

#include "Log.h"

namespace {

// Empties a table of records, releasing each.
template <typename Record, typename Release>
void releaseAll(Record*& table, Release release) {
  // next holds the following record, so release may free the current one while the walk continues.
  Record *record, *next;
  HASH_ITER(hh, table, record, next) {
    HASH_DEL(table, record);
    release(record);
  }
}

}  // namespace

extern "C" {

// calloc leaves treeRootHash null, meaning no roots; loadTreeRoot fills it.
ParamTreeView* paramTreeViewCreate(AudioType* audioType, int verMaj, int verMin) {
  ParamTreeView* view = (ParamTreeView*)calloc(1, sizeof(ParamTreeView));
  view->audioType = audioType;
  view->verMaj = verMaj;
  view->verMin = verMin;
  return view;
}

// Releasing the roots also releases their features, fields and paths; the audio type is only
// referenced and is not freed.
void paramTreeViewRelease(ParamTreeView* paramTreeView) {
  if (paramTreeView == nullptr) {
    return;
  }
  releaseAll(paramTreeView->treeRootHash, treeRootRelease);
  free(paramTreeView);
}

// treeRootNode points into the parsed tree view document and is not copied.
TreeRoot* treeRootCreate(const char* name, xmlNode* treeRootNode, ParamTreeView* paramTreeView) {
  TreeRoot* root = (TreeRoot*)calloc(1, sizeof(TreeRoot));
  root->name = strdup(name ? name : "");
  root->treeRootNode = treeRootNode;
  root->paramTreeView = paramTreeView;
  return root;
}

void treeRootRelease(TreeRoot* treeRoot) {
  if (treeRoot == nullptr) {
    return;
  }
  releaseAll(treeRoot->featureHash, featureRelease);
  free(treeRoot->name);
  free(treeRoot);
}

// The name becomes an empty string when null, while a missing featureOption stays null.
// switchFieldInfo is borrowed from another record and is never freed here.
Feature* featureCreate(const char* name, AudioType* audioType, FieldInfo* switchFieldInfo,
                       const char* featureOption) {
  Feature* feature = (Feature*)calloc(1, sizeof(Feature));
  feature->name = strdup(name ? name : "");
  feature->featureOption = featureOption ? strdup(featureOption) : nullptr;
  feature->switchFieldInfo = switchFieldInfo;
  feature->audioType = audioType;
  return feature;
}

// The feature's two tables are emptied before its own strings are freed; fields in the other table
// are not touched.
void featureRelease(Feature* feature) {
  if (feature == nullptr) {
    return;
  }
  releaseAll(feature->categoryPathHash, categoryPathRelease);
  releaseAll(feature->featureFieldHash, featureFieldRelease);
  free(feature->name);
  free(feature->featureOption);
  free(feature);
}

FeatureField* featureFieldCreate(FieldInfo* fieldInfo) {
  FeatureField* field = (FeatureField*)calloc(1, sizeof(FeatureField));
  field->fieldInfo = fieldInfo;
  return field;
}

// A FeatureField owns nothing: its fieldInfo, and the name used as its hash key, belong to the
// FieldInfo.
void featureFieldRelease(FeatureField* featureField) { free(featureField); }

// Unlike the other create functions, this one checks both allocations, frees whichever succeeded
// and returns null, so the loader can log the failure and skip the entry.
CategoryPath* categoryPathCreate(Feature* feature, const char* path) {
  CategoryPath* categoryPath = (CategoryPath*)calloc(1, sizeof(CategoryPath));
  char* copy = strdup(path ? path : "");
  if (categoryPath == nullptr || copy == nullptr) {  // reported by the loader
    free(categoryPath);
    free(copy);
    return nullptr;
  }
  categoryPath->path = copy;
  categoryPath->feature = feature;
  return categoryPath;
}

void categoryPathRelease(CategoryPath* categoryPath) {
  if (categoryPath == nullptr) {
    return;
  }
  free(categoryPath->path);
  free(categoryPath);
}

// A type without a built tree view logs an error. A null treeRootName returns null silently, and
// only after the view check.
TreeRoot* audioTypeGetTreeRoot(AudioType* audioType, const char* treeRootName) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), AudioType is NULL!\n", __FUNCTION__);
    return nullptr;
  }
  INFO_LOG("%s(), audioType = %s, treeType = %s\n", __FUNCTION__, audioType->name,
           treeRootName ? treeRootName : "NULL");
  if (audioType->paramTreeView == nullptr) {
    ERR_LOG("%s(), paramTreeView is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (treeRootName == nullptr) {
    return nullptr;
  }
  TreeRoot* root = nullptr;
  HASH_FIND_STR(audioType->paramTreeView->treeRootHash, treeRootName, root);
  return root;
}

// The message names treeRoot when it is null, otherwise featureName.
Feature* treeRootGetFeatureByName(TreeRoot* treeRoot, const char* featureName) {
  if (treeRoot == nullptr || featureName == nullptr) {
    ERR_LOG("%s(), %s is NULL\n", __FUNCTION__, treeRoot == nullptr ? "treeRoot" : "featureName");
    return nullptr;
  }
  Feature* feature = nullptr;
  HASH_FIND_STR(treeRoot->featureHash, featureName, feature);
  return feature;
}

}  // extern "C"
