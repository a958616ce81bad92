// Feature options: the option records, loading "AudioParamOptions.xml" from
// the first read-only directory that has it, and the option queries.
#include <stdlib.h>
#include <string.h>

#include <paramvault/FeatureOption.h>

#include "XmlRecord.h"
#include "Log.h"
#include "SearchDirs.h"
#include "XmlAttr.h"
#include "XmlFile.h"

namespace {

constexpr const char* kEnabledValue = "yes";

// The option named `name`; of several with that name, the one the file lists
// last. uthash finds the last inserted of equal keys only until its buckets
// are split (splitting reverses chains), so later duplicates are looked for
// in table order.
FeatureOption* findOption(AppHandle* appHandle, const char* name) {
  FeatureOption* found = nullptr;
  HASH_FIND_STR(appHandle->featureOptionsHash, name, found);
  if (found == nullptr) {
    return nullptr;
  }
  // hh.next follows insertion order, so any later entry with the same name replaces found, and the
  // last one listed in the file wins.
  for (FeatureOption* o = (FeatureOption*)found->hh.next; o != nullptr; o = (FeatureOption*)o->hh.next) {
    if (strcmp(o->name, name) == 0) {
      found = o;
    }
  }
  return found;
}

// The path of the option file in the first directory of the list that has one.
char* findOptionFile(AppHandle* appHandle) {
  // xmlDir is a null-terminated list, checked in order; the first directory that has the file is
  // used.
  for (int i = 0; appHandle->xmlDir[i] != nullptr; i++) {
    char* path = pvJoinPath(appHandle->xmlDir[i], FEATURE_OPTIONS_XML, "");
    if (path != nullptr && pvPathExists(path)) {
      return path;
    }
    // Logged under the loader's name, which is this helper's only caller.
    INFO_LOG("%s(), No %s file\n", "appHandleLoadDirFeatureOptionsInfo", path ? path : FEATURE_OPTIONS_XML);
    free(path);
  }
  return nullptr;
}

// Every named Param record is added, even when its name is already in the table; findOption then
// chooses among the duplicates.
void addOptions(AppHandle* appHandle, xmlNode* options) {
  for (xmlNode* node = xmlFirstRecord(options, "Param"); node != nullptr; node = xmlNextRecord(node, "Param")) {
    XmlAttr name(node, "name");
    XmlAttr value(node, "value");
    // An option without a name can never be asked for.
    if (!name.present()) {
      WARN_LOG("%s(), Param element without name is ignored (value = %s)\n",
               "appHandleLoadDirFeatureOptionsInfo", value.shown());
      continue;
    }
    FeatureOption* option = featureOptionCreate(name.str(), value.str());
    // The key points into the option's own copy of its name, so the key stays valid for as long as
    // the option is in the table.
    HASH_ADD_KEYPTR(hh, appHandle->featureOptionsHash, option->name, strlen(option->name), option);
  }
}

}  // namespace

extern "C" {

// Null name or value become empty strings, and both are copied, so the option does not depend on
// the XML document it was read from.
FeatureOption* featureOptionCreate(const char* name, const char* value) {
  FeatureOption* option = (FeatureOption*)calloc(1, sizeof(FeatureOption));
  option->name = strdup(name ? name : "");
  option->value = strdup(value ? value : "");
  return option;
}

void featureOptionRelease(FeatureOption* featureOption) {
  if (featureOption == nullptr) {
    return;
  }
  free(featureOption->name);
  free(featureOption->value);
  free(featureOption);
}

// Returns 1 when the options are loaded or were already loaded; if a table already exists it is
// kept and nothing is reloaded. Returns 0 when the directory list, the file, its parse or its
// options element is missing.
int appHandleLoadDirFeatureOptionsInfo(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  if (appHandle->xmlDir == nullptr) {
    ERR_LOG("%s(), xmlDir is NULL!\n", __FUNCTION__);
    return 0;
  }
  if (appHandle->featureOptionsHash != nullptr) {
    WARN_LOG("%s(), Feature options already loaded, don't reload it!\n", __FUNCTION__);
    return 1;
  }
  char* path = findOptionFile(appHandle);
  if (path == nullptr) {
    ERR_LOG("%s(), Feature option file not found!", __FUNCTION__);
    return 0;
  }
  // The handle keeps the parsed document, so any document from an earlier load is freed before it
  // is replaced.
  if (appHandle->featureOptionsDoc != nullptr) {
    xmlFreeDoc(appHandle->featureOptionsDoc);
  }
  appHandle->featureOptionsDoc = pvParseXmlFile(path);
  if (appHandle->featureOptionsDoc == nullptr) {
    ERR_LOG("%s(), Failed to parse %s\n", __FUNCTION__, path);
    free(path);
    return 0;
  }
  INFO_LOG("%s(), Load xml file successfully. (%s)\n", __FUNCTION__, path);
  free(path);

  xmlNode* root = xmlDocGetRootElement(appHandle->featureOptionsDoc);
  if (root == nullptr) {
    ERR_LOG("%s(), Root element is NULL\n", __FUNCTION__);
    return 0;
  }
  xmlNode* options = findXmlNodeByElemName(root, ELEM_AUDIO_PARAM_OPTIONS);
  // An options element with no children counts as missing, and nothing is added to the table.
  if (options == nullptr || options->children == nullptr) {
    ERR_LOG("%s(), No feature options found!\n", __FUNCTION__);
    return 0;
  }
  addOptions(appHandle, options);
  return 1;
}

// HASH_ITER keeps the next element before the current one is deleted, so every option is freed.
// When the last one is deleted the table head becomes null, which lets a later load run again.
int appHandleReleaseFeatureOptionsHash(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  FeatureOption *option, *next;
  HASH_ITER(hh, appHandle->featureOptionsHash, option, next) {
    HASH_DEL(appHandle->featureOptionsHash, option);
    featureOptionRelease(option);
  }
  return 1;
}

// The returned string belongs to the option and stays valid until
// appHandleReleaseFeatureOptionsHash frees it.
const char* appHandleGetFeatureOptionValue(AppHandle* appHandle, const char* featureOptionName) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL\n", __FUNCTION__);
    return nullptr;
  }
  if (featureOptionName == nullptr) {
    DEBUG_LOG("%s(), featureOptionName is NULL\n", __FUNCTION__);
    return nullptr;
  }
  FeatureOption* option = findOption(appHandle, featureOptionName);
  return option != nullptr ? option->value : nullptr;
}

int appHandleIsFeatureOptionEnabled(AppHandle* appHandle, const char* featureOptionName) {
  if (appHandle == nullptr) {
    WARN_LOG("%s(), appHandle is NULL\n", __FUNCTION__);
    return 0;
  }
  if (featureOptionName == nullptr) {
    WARN_LOG("%s(), featureOptionName is NULL\n", __FUNCTION__);
    return 0;
  }
  FeatureOption* option = findOption(appHandle, featureOptionName);
  if (option == nullptr) {
    DEBUG_LOG("%s(), No %s such feature option\n", __FUNCTION__, featureOptionName);
    return 0;
  }
  // Only a value that is exactly "yes" (compared case-sensitively) counts as enabled; any other
  // value, including an empty one, counts as disabled.
  return strcmp(option->value, kEnabledValue) == 0;
}

// Options with duplicate names are each counted, because they are all in the table.
size_t appHandleGetNumOfFeatureOption(AppHandle* appHandle) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL!\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(appHandle->featureOptionsHash);
}

FeatureOption* appHandleGetFeatureOptionByIndex(AppHandle* appHandle, size_t index) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), appHandle is NULL\n", __FUNCTION__);
    return nullptr;
  }
  size_t i = 0;
  // Walks in insertion order, so index 0 is the first Param in the file; an index past the end
  // gives null.
  for (FeatureOption* o = appHandle->featureOptionsHash; o != nullptr; o = (FeatureOption*)o->hh.next, i++) {
    if (i == index) {
      return o;
    }
  }
  return nullptr;
}

}  // extern "C"
