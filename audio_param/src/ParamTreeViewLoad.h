// Loading an audio type's tree view file, a step of its stage 2.
#pragma once

#include <paramvault/ParamTreeView.h>

extern "C" int audioTypeLoadParamTreeViewXml(AppHandle* appHandle, AudioType* audioType);
