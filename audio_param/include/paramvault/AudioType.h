/* libparamvault-vnd: one audio type and its two XML files. */
#ifndef PARAMVAULT_AUDIOTYPE_H
#define PARAMVAULT_AUDIOTYPE_H

#include <paramvault/AppHandle.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Records of the category, parameter and tree tables. */
typedef struct CategoryType CategoryType;
typedef struct ParamInfo ParamInfo;
typedef struct FieldInfo FieldInfo;
typedef struct ParamUnit ParamUnit;
typedef struct ParamTree ParamTree;
typedef struct ParamTreeView ParamTreeView;

/* Each audio type has two files named after it with these suffixes, as in <Type>_AudioParam.xml
   for the data and <Type>_ParamUnitDesc.xml for the description. */
#define AUDIO_PARAM_XML_POSFIX "_AudioParam.xml"
#define PARAM_UNIT_DESC_XML_POSFIX "_ParamUnitDesc.xml"
/* ParamUnitDesc and AudioParam are the root elements of the description and data files;
   CategoryTypeList lies in the description file and is read first by load stage 1. */
#define ELEM_PARAM_UNIT_DESC "ParamUnitDesc"
#define ELEM_AUDIO_PARAM "AudioParam"
#define ELEM_CATEGORY_TYPE_LIST "CategoryTypeList"
#define ELEM_PARAM_UNIT "ParamUnit"
#define ELEM_PARAM_TREE "ParamTree"
#define ELEM_PARAM_UNIT_POOL "ParamUnitPool"
#define ELEM_PARAM "Param"

struct AudioType {
  char* name;
  char* tabName;
  /* Read from the two files by audioTypeParseXmlVer and checked by the two Supported checks
     against what the device and the tuning tool accept. */
  int paramUnitDescVerMaj;
  int paramUnitDescVerMin;
  int audioParamVerMaj;
  int audioParamVerMin;
  xmlDocPtr audioParamDoc;
  xmlDocPtr paramUnitDescDoc;
  xmlDocPtr paramTreeViewDoc;
  /* A reload replaces paramUnitHash and paramTreeHash as a pair, and keeps the new pair only when
     it answers every path the old pair answered. */
  ParamTree* paramTreeHash;
  ParamUnit* paramUnitHash;
  ParamInfo* paramInfoHash;
  ParamTreeView* paramTreeView;
  int unusedParamId;
  int dirty;
  int allowReload;
  CategoryType* categoryTypeHash;
  /* Taken after the handle lock, following the lock order stated in AppHandle.h. */
  pthread_rwlock_t lock;
  const char* lockCallerFun;
  AppHandle* appHandle;
  UT_hash_handle hh;
};

AudioType* audioTypeCreate(AppHandle* appHandle, const char* name);
void audioTypeRelease(AudioType* audioType);
void audioTypeReleaseAudioParam(AudioType* audioType);
void audioTypeDump(AudioType* audioType);

AudioType* appHandleAddAudioType(AppHandle* appHandle, const char* audioTypeName);
int appHandleLoadAudioTypeXml(AppHandle* appHandle, AudioType* audioType);
int audioTypeParseTabName(AudioType* audioType);
int audioTypeParseXmlVer(AudioType* audioType);
int audioTypeIsDeviceSupportedXmlVer(AudioType* audioType);
int audioTypeIsTuningToolSupportedXmlVer(AudioType* audioType);
/* Stage 1 loads the category types and then the steps below, so every field exists before stage 2
   builds the tree view, which gets null from utilXmlNodeGetFieldInfo for any field not yet loaded. */
int audioTypeLoadStage1Hash(AudioType* audioType);
/* The steps of stage 1 after the category types: the parameter declarations of
 * the description file, then the units and the tree of the data file. */
int audioTypeLoadParamFieldInfoHash(AudioType* audioType);
int audioTypeLoadParamUnitHash(AudioType* audioType);
int audioTypeLoadParamTreeHash(AudioType* audioType);
int audioTypeLoadStage2Hash(AudioType* audioType);

/* Changing and saving data (the type's locks are taken inside). */
int audioTypeSetParamData(AudioType* audioType, const char* categoryPath, ParamInfo* paramInfo, const void* data,
                          size_t arraySize);
int audioTypeSetFieldData(AudioType* audioType, const char* categoryPath, FieldInfo* fieldInfo,
                          unsigned value);
int audioTypeParamUnitCopy(AudioType* audioType, const char* srcCategoryPath, const char* dstCategoryPath);
int audioTypeSaveAudioParamXml(AudioType* audioType, const char* saveDir, int clearDirty);
int audioTypeSetupAudioParamNode(AudioType* audioType, xmlNode* root);

int audioTypeReadLock(AudioType* audioType, const char* callerFun);
int audioTypeWriteLock(AudioType* audioType, const char* callerFun);
int audioTypeUnlock(AudioType* audioType);

/* XML helpers shared by the loaders. */
xmlNode* findXmlNodeByElemName(xmlNode* node, const char* elemName);
xmlChar* xmlNodeGetProp(xmlNode* node, const char* prop);
xmlChar* xmlNodeGetWording(xmlNode* node);
void appDumpXmlDoc(xmlDoc* doc);

#ifdef __cplusplus
}
#endif

#endif
