/* libparamvault-vnd: feature options ("AudioParamOptions.xml") and the pass
 * that removes the audio types and description elements whose
 * "feature_option" condition is false. Flat C interface: 1 is success and 0
 * failure, pointers are null on failure. */
#ifndef PARAMVAULT_FEATUREOPTION_H
#define PARAMVAULT_FEATUREOPTION_H

#include <stddef.h>

#include <libxml/tree.h>
#include <uthash.h>

#include <paramvault/AppHandle.h>
#include <paramvault/AudioType.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FEATURE_OPTIONS_XML "AudioParamOptions.xml"
#define ELEM_AUDIO_PARAM_OPTIONS "AudioParamOptions"
#define ATTRI_FEATURE_OPTION "feature_option"

/* One option, keyed by name in the handle's featureOptionsHash (file order).
 * Enabled when its value is exactly "yes". */
struct FeatureOption {
  char* name;
  char* value;
  UT_hash_handle hh;
};

/* Copies both strings (a null string becomes an empty copy). */
FeatureOption* featureOptionCreate(const char* name, const char* value);
void featureOptionRelease(FeatureOption* featureOption);

const char* appHandleGetFeatureOptionValue(AppHandle* appHandle, const char* featureOptionName);
int appHandleIsFeatureOptionEnabled(AppHandle* appHandle, const char* featureOptionName);
size_t appHandleGetNumOfFeatureOption(AppHandle* appHandle);
FeatureOption* appHandleGetFeatureOptionByIndex(AppHandle* appHandle, size_t index);

/* The condition of an element: defaultValue without "feature_option", else
 * whether the named option is enabled ("!name": not enabled). */
int appHandleIsNodeFeatureOptionEnabled(AppHandle* appHandle, xmlNode* node, int defaultValue);
/* Unlinks and frees the element when its condition is false; 1 when removed. */
int removeNodeByFeatureOption(AppHandle* appHandle, xmlNode* node);

/* Elements of an audio type's description document (null with a warning). */
xmlNode* audioTypeGetParamUnitDescNode(AudioType* audioType);
xmlNode* audioTypeGetCategoryTypeListNode(AudioType* audioType);
xmlNode* audioTypeGetParamUnitNode(AudioType* audioType);

#ifdef __cplusplus
}
#endif

#endif
