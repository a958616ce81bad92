// Building and releasing an audio type's parameter declarations.
#pragma once

#include <paramvault/ParamInfo.h>

// Adds the Param declarations (with their Field children) found under the
// description's ParamUnit element to the audio type's paramInfoHash; returns 1.
int audioTypeLoadParamInfo(AudioType* audioType, xmlNode* paramUnitElem);
// Removes and releases every parameter declaration of the audio type.
void audioTypeReleaseParamInfo(AudioType* audioType);
