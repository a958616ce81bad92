// Loading the two files of an audio type: search, parse, tab name, versions,
// and the load stages that turn the documents into tables.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <kv/path.h>
#include <libxml/parser.h>

#include <paramvault/AudioType.h>
#include <paramvault/Category.h>
#include <paramvault/ParamTreeView.h>

#include "ParamTreeViewLoad.h"
#include "Log.h"
#include "ParamInfoXml.h"
#include "ParamUnitXml.h"
#include "XmlFile.h"

namespace {

// The root element when it has the wanted name.
xmlNode* rootElement(xmlDocPtr doc, const char* name) {
  // The doc may be null, and the name must match exactly and case-sensitively; otherwise the
  // result is null.
  xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  return root != nullptr && strcmp((const char*)root->name, name) == 0 ? root : nullptr;
}

bool readVersion(xmlDocPtr doc, const char* rootName, int* major, int* minor) {
  xmlNode* root = rootElement(doc, rootName);
  xmlChar* ver = root ? xmlNodeGetProp(root, "version") : nullptr;
  bool ok = pvParseVersion((const char*)ver, major, minor);
  xmlFree(ver);
  if (!ok) {
    *major = 1;
    *minor = 0;
  }
  return ok;
}

// Whether the container element exists under `parent` and holds child nodes.
bool hasFilledContainer(xmlNode* parent, const char* elem) {
  // Only the first matching element among parent's direct children is checked. An element with no
  // child nodes counts the same as an absent one.
  xmlNode* node = parent ? findXmlNodeByElemName(parent->children, elem) : nullptr;
  return node != nullptr && node->children != nullptr;
}

}  // namespace

extern "C" {

// The records of each table are built by the category, parameter, unit and
// tree loaders after these steps have checked their containers, in stage order.
// The category step (audioTypeLoadCategoryTypeHash) lives in CategoryXml.cpp.
// Exported: the reload of changed custom files runs the data-file steps alone.
int audioTypeLoadParamFieldInfoHash(AudioType* audioType) {
  // Field info comes from the paramUnitDesc document. The unit and tree steps below read the
  // audioParam document.
  xmlNode* root = rootElement(audioType->paramUnitDescDoc, ELEM_PARAM_UNIT_DESC);
  if (!hasFilledContainer(root, ELEM_PARAM_UNIT)) {
    ERR_LOG("%s(), No paramUnit element found!\n", __FUNCTION__);
    return 0;
  }
  return audioTypeLoadParamInfo(audioType, findXmlNodeByElemName(root->children, ELEM_PARAM_UNIT));
}

int audioTypeLoadParamUnitHash(AudioType* audioType) {
  xmlNode* root = rootElement(audioType->audioParamDoc, ELEM_AUDIO_PARAM);
  if (!hasFilledContainer(root, ELEM_PARAM_UNIT_POOL)) {
    ERR_LOG("%s(), No paramUnit element found!\n", __FUNCTION__);
    return 0;
  }
  return audioTypeLoadParamUnits(audioType, findXmlNodeByElemName(root->children, ELEM_PARAM_UNIT_POOL));
}

int audioTypeLoadParamTreeHash(AudioType* audioType) {
  xmlNode* root = rootElement(audioType->audioParamDoc, ELEM_AUDIO_PARAM);
  if (!hasFilledContainer(root, ELEM_PARAM_TREE)) {
    ERR_LOG("%s(), No param element found!\n", __FUNCTION__);
    return 0;
  }
  return audioTypeLoadParamTree(audioType, findXmlNodeByElemName(root->children, ELEM_PARAM_TREE));
}

}  // extern "C"

namespace {

// Both checks refuse a file whose major version is newer than the supported one;
// the tool check differs only in its texts.
int checkVersion(AudioType* audioType, const char* fun, bool tool) {
  // Only majors are compared, so newer minors and any older file pass. For example, a file at 2.7
  // passes when 2.0 is supported, while 3.0 fails when 2.9 is supported. A null audioType is
  // logged with -1 versions and fails.
  if (audioType == nullptr) {
    INFO_LOG(tool ? "%s(), AudioType = %s ParamUnitDesc ver = (%d.%d), AudioParam ver = (%d.%d)\n"
                  : "%s(), AudioType = %s paramUnitDesc ver = (%d.%d), audioParam ver = (%d.%d)\n",
             fun, "NULL", -1, -1, -1, -1);
    ERR_LOG("%s(), audioType is NULL\n", fun);
    return 0;
  }
  INFO_LOG(tool ? "%s(), AudioType = %s ParamUnitDesc ver = (%d.%d), AudioParam ver = (%d.%d)\n"
                : "%s(), AudioType = %s paramUnitDesc ver = (%d.%d), audioParam ver = (%d.%d)\n",
           fun, audioType->name, audioType->paramUnitDescVerMaj, audioType->paramUnitDescVerMin,
           audioType->audioParamVerMaj, audioType->audioParamVerMin);
  int descMaj, descMin, dataMaj, dataMin;
  // The supported versions are looked up by the audio type's name.
  appHandleGetAudioTypeSupportedVerInfo(audioType->name, &descMaj, &descMin, &dataMaj, &dataMin);
  if (audioType->paramUnitDescVerMaj > descMaj) {
    ERR_LOG(tool ? "%s(), %s AudioType XML ParamUnitDesc's maj version is not support! XML ver (%d.%d) > "
                   "AppLib support ver (%d.%d)\n"
                 : "%s(), %s AudioType XML ParamUnitDesc's maj version is not support! XML ver (%d.%d) != "
                   "AppLib support ver (%d.%d)\n",
            fun, audioType->name, audioType->paramUnitDescVerMaj, audioType->paramUnitDescVerMin,
            descMaj, descMin);
    return 0;
  }
  if (audioType->audioParamVerMaj > dataMaj) {
    ERR_LOG(tool ? "%s(), %s AudioType XML AudioParam's maj version is not support! XML ver (%d.%d) > "
                   "AppLib support ver (%d.%d)\n"
                 : "%s(), %s AudioType XML AudioParam maj's version is not support! XML ver (%d.%d) != "
                   "AppLib support ver (%d.%d)\n",
            fun, audioType->name, audioType->audioParamVerMaj, audioType->audioParamVerMin, dataMaj,
            dataMin);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

// Any step that fails returns 0 and leaves documents already parsed on the record;
// audioTypeRelease frees them. Only the audioParam file has a preload fallback. A broken
// paramUnitDesc file fails the load.
int appHandleLoadAudioTypeXml(AppHandle* appHandle, AudioType* audioType) {
  if (appHandle == nullptr || audioType == nullptr) {
    ERR_LOG("%s(), appHandle or audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  INFO_LOG("%s(), audioType = %s\n", __FUNCTION__, audioType->name);

  char* path = appHandleGetAudioTypeFilePath(appHandle, audioType->name, AUDIO_PARAM_XML_POSFIX);
  if (path == nullptr) {
    WARN_LOG("%s(), The AudioTypeFile(%s%s) doesn't exist.\n", __FUNCTION__, audioType->name,
             AUDIO_PARAM_XML_POSFIX);
    return 0;
  }
  audioType->audioParamDoc = pvParseXmlFile(path);
  if (audioType->audioParamDoc == nullptr) {
    ERR_LOG("%s(), Failed to parse %s\n", __FUNCTION__, path);
    free(path);
    // The path of the broken file is freed first, and path then holds the preload copy's path,
    // which is freed on every later exit.
    path = appHandleGetPreloadAudioTypeFilePath(appHandle, audioType->name, AUDIO_PARAM_XML_POSFIX);
    if (path == nullptr) {
      WARN_LOG("%s(), The AudioTypeFile(%s%s) doesn't exist.\n", __FUNCTION__, audioType->name,
               AUDIO_PARAM_XML_POSFIX);
      return 0;
    }
    WARN_LOG("%s(), Trying to load preload %s file instead of broken XML file!\n", __FUNCTION__, path);
    audioType->audioParamDoc = pvParseXmlFile(path);
    if (audioType->audioParamDoc == nullptr) {
      ERR_LOG("%s(), Failed to parse %s\n", __FUNCTION__, path);
      free(path);
      return 0;
    }
  }
  INFO_LOG("%s(), Load xml file successfully. (%s)\n", __FUNCTION__, path);
  free(path);

  path = appHandleGetAudioTypeFilePath(appHandle, audioType->name, PARAM_UNIT_DESC_XML_POSFIX);
  if (path == nullptr) {
    WARN_LOG("%s(), The AudioTypeFile(%s%s) doesn't exist.\n", __FUNCTION__, audioType->name,
             PARAM_UNIT_DESC_XML_POSFIX);
    return 0;
  }
  audioType->paramUnitDescDoc = pvParseXmlFile(path);
  if (audioType->paramUnitDescDoc == nullptr) {
    ERR_LOG("%s(), Failed to parse %s%s\n", __FUNCTION__, path, PARAM_UNIT_DESC_XML_POSFIX);
    free(path);
    return 0;
  }
  INFO_LOG("%s(), Load xml file successfully. (%s)\n", __FUNCTION__, path);
  free(path);

  // Tab name and versions must be read before the version check, which compares the fields they
  // set. Their results are ignored because a failed parse still leaves usable defaults.
  audioTypeParseTabName(audioType);
  audioTypeParseXmlVer(audioType);
  if (!audioTypeIsDeviceSupportedXmlVer(audioType)) {
    return 0;
  }
  // The optional tree view, built by stage 2; a broken one leaves the type without it.
  audioTypeLoadParamTreeViewXml(appHandle, audioType);
  // This returns 1 whether or not the tree view loaded.
  return 1;
}

int audioTypeParseTabName(AudioType* audioType) {
  xmlNode* root = audioType ? rootElement(audioType->paramUnitDescDoc, ELEM_PARAM_UNIT_DESC) : nullptr;
  if (root == nullptr) {
    ERR_LOG("%s(), Cannnot find the %s element\n", __FUNCTION__, ELEM_PARAM_UNIT_DESC);
    return 0;
  }
  // The libxml string is freed with xmlFree, while tabName is freed with free, so it is copied
  // with strdup. A missing attribute leaves tabName null, and any earlier value is freed.
  xmlChar* tabName = xmlNodeGetProp(root, "tab_name");
  free(audioType->tabName);
  audioType->tabName = tabName ? strdup((const char*)tabName) : nullptr;
  xmlFree(tabName);
  return 1;
}

// The result is always 1 for a non-null record, even when both versions fell back to 1.0.
int audioTypeParseXmlVer(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  if (!readVersion(audioType->paramUnitDescDoc, ELEM_PARAM_UNIT_DESC, &audioType->paramUnitDescVerMaj,
                   &audioType->paramUnitDescVerMin)) {
    INFO_LOG("%s(), Cannot parse paramUnitDesc xml version (set as default ver = 1.0)\n", __FUNCTION__);
  }
  if (!readVersion(audioType->audioParamDoc, ELEM_AUDIO_PARAM, &audioType->audioParamVerMaj,
                   &audioType->audioParamVerMin)) {
    INFO_LOG("%s(), Cannot parse audioParam xml version (set as default ver = 1.0)\n", __FUNCTION__);
  }
  return 1;
}

int audioTypeIsDeviceSupportedXmlVer(AudioType* audioType) {
  return checkVersion(audioType, __FUNCTION__, false);
}

int audioTypeIsTuningToolSupportedXmlVer(AudioType* audioType) {
  return checkVersion(audioType, __FUNCTION__, true);
}

// The && stops at the first step that fails. Tables filled by earlier steps stay on the record,
// and audioTypeRelease frees them.
int audioTypeLoadStage1Hash(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  return audioTypeLoadCategoryTypeHash(audioType) && audioTypeLoadParamFieldInfoHash(audioType) &&
         audioTypeLoadParamUnitHash(audioType) && audioTypeLoadParamTreeHash(audioType);
}

int audioTypeLoadStage2Hash(AudioType* audioType) {
  // Any non-zero result of the tree view load becomes exactly 1.
  return audioTypeLoadParamTreeView(audioType) ? 1 : 0;
}

}  // extern "C"
