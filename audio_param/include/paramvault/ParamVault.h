/* libparamvault-vnd: the audio tuning parameter database. */
#ifndef PARAMVAULT_PARAMVAULT_H
#define PARAMVAULT_PARAMVAULT_H

#include <paramvault/AppHandle.h>
#include <paramvault/AudioType.h>
#include <paramvault/Category.h>
#include <paramvault/FeatureOption.h>
#include <paramvault/ParamInfo.h>
#include <paramvault/ParamTreeView.h>
#include <paramvault/ParamUnit.h>

#endif
