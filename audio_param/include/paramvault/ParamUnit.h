/* libparamvault-vnd: parameter units (one value per declared parameter), the
 * parameter tree that maps category paths to unit ids, and the query that finds
 * the unit of a category path. */
#ifndef PARAMVAULT_PARAMUNIT_H
#define PARAMVAULT_PARAMUNIT_H

#include <stddef.h>

#include <uthash.h>

#include <paramvault/AudioType.h>
#include <paramvault/ParamInfo.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One parameter set, keyed by paramId in its audio type's paramUnitHash. */
struct ParamUnit {
  int paramId;
  int refCount;         /* tree entries naming this id */
  AudioType* audioType; /* owner */
  Param* paramHash;     /* values keyed by name, in file order */
  UT_hash_handle hh;
};

/* One tree entry, keyed by its path (as written in the file) in paramTreeHash. */
struct ParamTree {
  char* categoryPath;
  int paramId;
  UT_hash_handle hh;
};

ParamUnit* paramUnitCreate(AudioType* audioType, int paramId, Param* paramHash);
ParamUnit* paramUnitClone(ParamUnit* paramUnit);
Param* paramHashClone(Param* paramHash);
void paramUnitRelease(ParamUnit* paramUnit);

size_t paramUnitGetNumOfParam(ParamUnit* paramUnit);
Param* paramUnitGetParamByIndex(ParamUnit* paramUnit, size_t index);
Param* paramUnitGetParamByName(ParamUnit* paramUnit, const char* paramName);
ParamInfo* paramUnitGetParamInfo(ParamUnit* paramUnit, const char* paramName);
FieldInfo* paramUnitGetFieldInfo(ParamUnit* paramUnit, const char* paramName, const char* fieldName);
int paramUnitGetFieldVal(ParamUnit* paramUnit, const char* paramName, const char* fieldName,
                         unsigned int* value);

ParamTree* paramTreeCreate(int paramId, const char* categoryPath);
void paramTreeRelease(ParamTree* paramTree);

/* The values of one ParamUnit element of the data file; null when none is valid. */
Param* audioTypeGetParamHash(AudioType* audioType, xmlNode* paramUnitNode);

/* The query: the unit of a category path, found exactly or by widening. */
ParamUnit* audioTypeGetParamUnit(AudioType* audioType, const char* categoryPath);
ParamTree* searchParamTree(AudioType* audioType, const char* categoryPath);
ParamTree* fuzzySearchParamTree(char** tokens, int tokenCount, int pick, AudioType* audioType);
ParamTree* findParamTree(char** tokens, int* indexes, int count, AudioType* audioType);

size_t audioTypeGetNumOfParamTree(AudioType* audioType);
int utilFindUnusedParamId(AudioType* audioType);

#ifdef __cplusplus
}
#endif

#endif
