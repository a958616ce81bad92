// The tree view file of an audio type: parsed with the type's other files,
// built into records by load stage 2 once every type's fields are loaded (a
// switch or a field may belong to another audio type).
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamTreeView.h>

#include "ParamTreeViewLoad.h"
#include "XmlRecord.h"
#include "Log.h"
#include "XmlAttr.h"
#include "XmlFile.h"

namespace {

// Element names, nested as loaded: ParamTreeView holds TreeRoot; a TreeRoot holds Sheet and
// Feature; a Feature holds FieldList with Field and CategoryPathList with Category.
constexpr const char* kElemParamTreeView = "ParamTreeView";
constexpr const char* kElemTreeRoot = "TreeRoot";
constexpr const char* kElemSheet = "Sheet";
constexpr const char* kElemFeature = "Feature";
constexpr const char* kElemFieldList = "FieldList";
constexpr const char* kElemField = "Field";
constexpr const char* kElemCategoryPathList = "CategoryPathList";
constexpr const char* kElemCategory = "Category";

// The attribute names of a bit-field reference.
struct FieldRef {
  // Each member is an attribute name, not a value; together the three name an audio type, a
  // parameter of it and a field of that parameter.
  const char* audioType;
  const char* param;
  const char* field;
};
// A switch reference is read from a Sheet or a Feature, a plain reference from each Field of a
// FieldList.
constexpr FieldRef kSwitchRef = {"switch_audio_type", "switch_param", "switch_field"};
constexpr FieldRef kFieldRef = {"audio_type", "param", "name"};

// A reference's three attribute values, for messages.
struct FieldRefAttrs {
  // Reads all three attributes for the log line, whether or not the reference resolved.
  FieldRefAttrs(xmlNode* node, const FieldRef& ref)
      : audioType(node, ref.audioType), param(node, ref.param), field(node, ref.field) {}
  XmlAttr audioType, param, field;
};

// Resolves through the app handle, so a reference may name a field of any loaded audio type, not
// only this one.
FieldInfo* resolveFieldRef(AudioType* audioType, xmlNode* node, const FieldRef& ref) {
  return utilXmlNodeGetFieldInfo(audioType->appHandle, node, ref.audioType, ref.param, ref.field);
}

// The first child element named elem, or null.
xmlNode* childElement(xmlNode* parent, const char* elem) {
  // A parent with no children gives null without any search.
  return parent->children ? findXmlNodeByElemName(parent->children, elem) : nullptr;
}

// A record without a name cannot be keyed nor asked for: it is left out.
bool hasName(const XmlAttr& name, AudioType* audioType, const char* elem) {
  // Warns, naming the element kind, then returns presence, so the caller can skip the record with
  // a single test.
  if (!name.present()) {
    WARN_LOG("%s(), %s AudioType: %s element without name is ignored\n", "audioTypeLoadParamTreeView",
             audioType->name, elem);
  }
  return name.present();
}

// A Field that does not resolve is skipped. The key is the bare field name, taken from the
// resolved FieldInfo, not from the element.
void loadFeatureFields(Feature* feature, xmlNode* featureNode) {
  xmlNode* list = childElement(featureNode, kElemFieldList);
  for (xmlNode* node = xmlFirstRecord(list, kElemField); node != nullptr; node = xmlNextRecord(node, kElemField)) {
    FieldInfo* fieldInfo = resolveFieldRef(feature->audioType, node, kFieldRef);
    if (fieldInfo == nullptr) {
      continue;
    }
    FeatureField* field = featureFieldCreate(fieldInfo);
    HASH_ADD_KEYPTR(hh, feature->featureFieldHash, fieldInfo->name, strlen(fieldInfo->name), field);
    FieldRefAttrs attrs(node, kFieldRef);
    INFO_LOG("%s(), Add FeatureField %s=%s, %s=%s, %s=%s\n", "audioTypeLoadParamTreeView", kFieldRef.audioType,
             attrs.audioType.shown(), kFieldRef.param, attrs.param.shown(), kFieldRef.field, attrs.field.shown());
  }
}

// A Category without a path attribute is skipped without a message; only a failed record creation
// is logged.
void loadFeatureCategoryPaths(Feature* feature, xmlNode* featureNode) {
  xmlNode* list = childElement(featureNode, kElemCategoryPathList);
  for (xmlNode* node = xmlFirstRecord(list, kElemCategory); node != nullptr;
       node = xmlNextRecord(node, kElemCategory)) {
    XmlAttr path(node, "path");
    if (!path.present()) {
      continue;
    }
    CategoryPath* categoryPath = categoryPathCreate(feature, path.str());
    if (categoryPath == nullptr) {
      ERR_LOG("%s(), CategoryPath creation fail! (%s)\n", "audioTypeLoadParamTreeView", path.str());
      continue;
    }
    HASH_ADD_KEYPTR(hh, feature->categoryPathHash, categoryPath->path, strlen(categoryPath->path), categoryPath);
    INFO_LOG("%s(), Add CategoryPath path=%s\n", "audioTypeLoadParamTreeView", categoryPath->path);
  }
}

// A Feature whose switch does not resolve is still added, with a null switchFieldInfo; only a
// missing name drops it.
void loadFeature(TreeRoot* root, AudioType* audioType, xmlNode* node) {
  XmlAttr name(node, "name");
  if (!hasName(name, audioType, kElemFeature)) {
    return;
  }
  XmlAttr option(node, "feature_option");
  Feature* feature = featureCreate(name.str(), audioType, resolveFieldRef(audioType, node, kSwitchRef), option.str());
  HASH_ADD_KEYPTR(hh, root->featureHash, feature->name, strlen(feature->name), feature);
  FieldRefAttrs attrs(node, kSwitchRef);
  INFO_LOG("%s(), Add Feature name = %s, feature_option = %s, %s=%s, %s=%s, %s=%s\n",
           "audioTypeLoadParamTreeView", feature->name, option.shown(), kSwitchRef.audioType,
           attrs.audioType.shown(), kSwitchRef.param, attrs.param.shown(), kSwitchRef.field, attrs.field.shown());
  // The fields and paths are read after the feature is hashed, into the feature's own tables.
  loadFeatureFields(feature, node);
  loadFeatureCategoryPaths(feature, node);
}

// The root is hashed before its Sheet and Features are read. The Sheet is optional, and only the
// first Sheet child sets the root's switch.
void loadTreeRoot(ParamTreeView* view, AudioType* audioType, xmlNode* node) {
  XmlAttr name(node, "name");
  if (!hasName(name, audioType, kElemTreeRoot)) {
    return;
  }
  TreeRoot* root = treeRootCreate(name.str(), node, view);
  HASH_ADD_KEYPTR(hh, view->treeRootHash, root->name, strlen(root->name), root);
  INFO_LOG("%s(), Add treeRoot name = %s, audioType = %s\n", "audioTypeLoadParamTreeView", root->name,
           audioType->name);
  if (xmlNode* sheet = childElement(node, kElemSheet)) {
    root->switchFieldInfo = resolveFieldRef(audioType, sheet, kSwitchRef);
    FieldRefAttrs attrs(sheet, kSwitchRef);
    INFO_LOG("%s(), Add Sheet %s=%s, %s=%s, %s=%s\n", "audioTypeLoadParamTreeView", kSwitchRef.audioType,
             attrs.audioType.shown(), kSwitchRef.param, attrs.param.shown(), kSwitchRef.field, attrs.field.shown());
  }
  for (xmlNode* f = xmlFirstRecord(node, kElemFeature); f != nullptr; f = xmlNextRecord(f, kElemFeature)) {
    loadFeature(root, audioType, f);
  }
}

}  // namespace

extern "C" {

// A missing audio-type attribute returns null silently. An unknown type, a missing or unknown
// parameter, or a field not found warns with all three attribute values.
FieldInfo* utilXmlNodeGetFieldInfo(AppHandle* appHandle, xmlNode* node, const char* audioTypeAttrName,
                                   const char* paramAttrName, const char* fieldAttrName) {
  XmlAttr typeName(node, audioTypeAttrName);
  if (!typeName.present()) {
    return nullptr;
  }
  XmlAttr paramName(node, paramAttrName);
  XmlAttr fieldName(node, fieldAttrName);
  // The named type must already have its parameter declarations loaded, which is why the records
  // are built in stage 2.
  AudioType* audioType = appHandleGetAudioTypeByName(appHandle, typeName.str());
  ParamInfo* paramInfo = audioType != nullptr && paramName.present()
                             ? audioTypeGetParamInfoByName(audioType, paramName.str())
                             : nullptr;
  FieldInfo* fieldInfo = paramInfo != nullptr ? paramInfoGetFieldInfoByName(paramInfo, fieldName.str()) : nullptr;
  if (fieldInfo == nullptr) {
    WARN_LOG("%s(), Cannot find FieldInfo (AudioType = %s, Param = %s, Field = %s)\n", __FUNCTION__,
             typeName.shown(), paramName.shown(), fieldName.shown());
  }
  return fieldInfo;
}

// Only parses the file; the records are built later by audioTypeLoadParamTreeView. No file path
// means there is no tree view, which counts as success.
int audioTypeLoadParamTreeViewXml(AppHandle* appHandle, AudioType* audioType) {
  if (appHandle == nullptr || audioType == nullptr) {
    ERR_LOG("%s(), appHandle or audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  char* path = appHandleGetPreloadAudioTypeFilePath(appHandle, audioType->name, PARAM_TREE_VIEW_XML_POSFIX);
  if (path == nullptr) {
    return 1;  // the tree view is optional
  }
  // Any earlier document is freed before reparsing; libxml2 ignores a null document here.
  xmlFreeDoc(audioType->paramTreeViewDoc);
  audioType->paramTreeViewDoc = pvParseXmlFile(path);
  // On a parse failure the field is left null, so stage 2 later treats the type as having no tree
  // view file.
  if (audioType->paramTreeViewDoc == nullptr) {
    ERR_LOG("%s(), Failed to parse %s\n", __FUNCTION__, path);
    free(path);
    return 0;
  }
  INFO_LOG("%s(), Load xml file successfully. (%s)\n", __FUNCTION__, path);
  free(path);
  return 1;
}

// Returns 1 when there is nothing to build: a null type, no document, or no view element or
// children. It returns 0 only when a view already exists or the version is bad.
int audioTypeLoadParamTreeView(AudioType* audioType) {
  if (audioType == nullptr) {
    DEBUG_LOG("%s(), AudioType is NULL\n", __FUNCTION__);
    return 1;
  }
  if (audioType->paramTreeViewDoc == nullptr) {
    DEBUG_LOG("%s(), No %s%s file exist\n", __FUNCTION__, audioType->name, PARAM_TREE_VIEW_XML_POSFIX);
    return 1;
  }
  // A second build is refused, so the existing view and its records are kept.
  if (audioType->paramTreeView != nullptr) {
    ERR_LOG("%s(), The audio type's paramTreeView already exist!\n", __FUNCTION__);
    return 0;
  }
  xmlNode* root = xmlDocGetRootElement(audioType->paramTreeViewDoc);
  xmlNode* viewNode = root ? findXmlNodeByElemName(root, kElemParamTreeView) : nullptr;
  if (viewNode == nullptr || viewNode->children == nullptr) {
    return 1;
  }
  XmlAttr version(viewNode, "version");
  int verMaj = 0, verMin = 0;
  // The version must parse before any record is made, so on failure paramTreeView stays null.
  if (!pvParseVersion(version.str(), &verMaj, &verMin)) {
    INFO_LOG("%s(), Cannot parse xml version (ver = %s)\n", __FUNCTION__, version.shown());
    return 0;
  }
  ParamTreeView* view = paramTreeViewCreate(audioType, verMaj, verMin);
  // The view is attached before its roots are read; roots skipped for lacking a name leave it
  // partly filled but still attached.
  audioType->paramTreeView = view;
  for (xmlNode* node = xmlFirstRecord(viewNode, kElemTreeRoot); node != nullptr;
       node = xmlNextRecord(node, kElemTreeRoot)) {
    loadTreeRoot(view, audioType, node);
  }
  return 1;
}

}  // extern "C"
