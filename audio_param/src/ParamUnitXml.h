// Building and releasing the unit and tree tables of an audio type's data file.
#pragma once

#include <paramvault/ParamUnit.h>

// Adds the units found under the data file's ParamUnitPool element to the
// audio type's paramUnitHash; returns 1.
int audioTypeLoadParamUnits(AudioType* audioType, xmlNode* poolElem);
// Adds the entries found under the data file's ParamTree element to the audio
// type's paramTreeHash, counting the references of existing units; returns 1.
int audioTypeLoadParamTree(AudioType* audioType, xmlNode* treeElem);
