/* libparamvault-vnd: the tree view of an audio type (<Type>_ParamTreeView.xml):
 * named roots holding features, each with a switch bit field, the bit fields
 * it controls and the category group paths where it applies. Flat C
 * interface: 1 is success and 0 failure, pointers are null on failure. */
#ifndef PARAMVAULT_PARAMTREEVIEW_H
#define PARAMVAULT_PARAMTREEVIEW_H

#include <libxml/tree.h>
#include <uthash.h>

#include <paramvault/AudioType.h>
#include <paramvault/ParamInfo.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PARAM_TREE_VIEW_XML_POSFIX "_ParamTreeView.xml"

typedef struct TreeRoot TreeRoot;
typedef struct Feature Feature;
typedef struct FeatureField FeatureField;
typedef struct CategoryPath CategoryPath;

struct ParamTreeView {
  int verMaj;
  int verMin;
  AudioType* audioType;  /* owner */
  TreeRoot* treeRootHash; /* roots keyed by name, file order */
};

struct TreeRoot {
  char* name;                /* key in ParamTreeView.treeRootHash */
  FieldInfo* switchFieldInfo; /* the sheet switch, or null */
  xmlNode* treeRootNode;     /* its element in the audio type's tree-view document */
  Feature* featureHash;      /* features keyed by name, file order */
  ParamTreeView* paramTreeView; /* owner */
  UT_hash_handle hh;
};

struct Feature {
  char* name;                /* key in TreeRoot.featureHash */
  char* featureOption;       /* "feature_option" text, or null */
  FieldInfo* switchFieldInfo; /* the feature's switch, or null */
  CategoryPath* categoryPathHash; /* where it applies, keyed by group path */
  FeatureField* featureFieldHash; /* the fields it controls, keyed by field name */
  AudioType* audioType;
  UT_hash_handle hh;
};

/* A bit field a feature controls; the field belongs to its audio type. */
struct FeatureField {
  FieldInfo* fieldInfo;
  UT_hash_handle hh;
};

/* A category group path ("Handset,Loud"); the empty path applies everywhere. */
struct CategoryPath {
  char* path;
  Feature* feature; /* owner */
  UT_hash_handle hh;
};

/* Records: each create copies its strings; each release frees what it owns. */
ParamTreeView* paramTreeViewCreate(AudioType* audioType, int verMaj, int verMin);
void paramTreeViewRelease(ParamTreeView* paramTreeView);
TreeRoot* treeRootCreate(const char* name, xmlNode* treeRootNode, ParamTreeView* paramTreeView);
void treeRootRelease(TreeRoot* treeRoot);
Feature* featureCreate(const char* name, AudioType* audioType, FieldInfo* switchFieldInfo,
                       const char* featureOption);
void featureRelease(Feature* feature);
FeatureField* featureFieldCreate(FieldInfo* fieldInfo);
void featureFieldRelease(FeatureField* featureField);
CategoryPath* categoryPathCreate(Feature* feature, const char* path);
void categoryPathRelease(CategoryPath* categoryPath);

/* The bit field named by three attributes of node (audio type, parameter,
 * field); null when the first is absent or the field is not loaded. */
FieldInfo* utilXmlNodeGetFieldInfo(AppHandle* appHandle, xmlNode* node, const char* audioTypeAttrName,
                                   const char* paramAttrName, const char* fieldAttrName);
/* Load stage 2: builds the tree view from the audio type's tree-view document. */
int audioTypeLoadParamTreeView(AudioType* audioType);
/* Parses <Type>_ParamTreeView.xml from the read-only directories when there is
 * one; 1 also when there is none, 0 when it cannot be parsed. */

TreeRoot* audioTypeGetTreeRoot(AudioType* audioType, const char* treeRootName);
Feature* treeRootGetFeatureByName(TreeRoot* treeRoot, const char* featureName);

/* Whether the feature applies to a category path ("Band,NB,Profile,Normal"). */
int featureIsCategoryPathSupport(Feature* feature, const char* categoryPath);
CategoryPath* searchFeatureCategoryPath(Feature* feature, const char* categoryGroupPath);
CategoryPath* fuzzySearchFeatureCategoryPath(char** tokens, int tokenCount, int pick, Feature* feature);
CategoryPath* findFeatureCategoryPath(char** tokens, int* indexes, int count, Feature* feature);
/* 1 when the path is empty or every piece names a category group of the
 * feature's audio type. */
int categoryPathValidation(CategoryPath* categoryPath);

#ifdef __cplusplus
}
#endif

#endif
