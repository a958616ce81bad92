/* libparamvault-vnd: parameter and bit-field declarations, parameter values,
 * the data types and the conversions between a value's text and native forms. */
#ifndef PARAMVAULT_PARAMINFO_H
#define PARAMVAULT_PARAMINFO_H

#include <stddef.h>

#include <uthash.h>

#include <paramvault/AudioType.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The data types; the values are those of the "type" attribute's names. */
typedef enum {
  TYPE_UNKNOWN = -1,
  TYPE_STR = 0,         /* "string": NUL-terminated text */
  TYPE_INT = 1,         /* "int": int32 */
  TYPE_UINT = 2,        /* "uint": uint32 */
  TYPE_FLOAT = 3,       /* "float": float */
  TYPE_BYTE_ARRAY = 4,  /* "byte_array": int8[] */
  TYPE_UBYTE_ARRAY = 5, /* "ubyte_array": uint8[] */
  TYPE_SHORT_ARRAY = 6, /* "short_array": int16[] */
  TYPE_USHORT_ARRAY = 7,/* "ushort_array": uint16[] */
  TYPE_INT_ARRAY = 8,   /* "int_array": int32[] */
  TYPE_UINT_ARRAY = 9,  /* "uint_array": uint32[] */
  TYPE_DOUBLE_ARRAY = 10, /* "double_array": double[] */
  TYPE_FIELD = 11       /* "Field": a bit-field value in the tool interface */
} DATA_TYPE;

typedef struct FieldInfo FieldInfo;
typedef struct Param Param;

/* One declared parameter, keyed by name in its audio type's paramInfoHash. */
struct ParamInfo {
  char* name;
  int dataType;             /* DATA_TYPE */
  FieldInfo* fieldInfoHash; /* its bit fields keyed by name, in file order */
  AudioType* audioType;     /* owner */
  UT_hash_handle hh;
};

/* One bit field: bits startBit..endBit (inclusive, bit 0 least significant)
 * of element arrayIndex. */
struct FieldInfo {
  char* name;
  size_t arrayIndex;
  int startBit;
  int endBit;
  char* checkListStr; /* "value,name,value,name,..."; empty when absent */
  ParamInfo* paramInfo; /* owner */
  UT_hash_handle hh;
};

/* One parameter value, keyed by name in its unit's paramHash. */
struct Param {
  char* name;
  void* data;         /* the native value (owned) */
  size_t arraySize;   /* element count for arrays, 0 otherwise */
  ParamInfo* paramInfo;
  ParamUnit* paramUnit; /* the unit that holds it */
  UT_hash_handle hh;
};

int paramDataTypeToEnum(const char* dataType);
const char* paramDataTypeToStr(int dataType);

ParamInfo* paramInfoCreate(const char* name, int dataType, AudioType* audioType);
void paramInfoRelease(ParamInfo* paramInfo);
size_t paramInfoGetNumOfFieldInfo(ParamInfo* paramInfo);
FieldInfo* paramInfoGetFieldInfoByIndex(ParamInfo* paramInfo, size_t index);
FieldInfo* paramInfoGetFieldInfoByName(ParamInfo* paramInfo, const char* fieldName);

FieldInfo* fieldInfoCreate(const char* fieldName, size_t arrayIndex, int startBit, int endBit,
                           const char* checkList, ParamInfo* paramInfo);
void fieldInfoRelease(FieldInfo* fieldInfo);
int fieldInfoGetCheckListValue(FieldInfo* fieldInfo, const char* checkName, unsigned int* checkVal);
char* utilGenCheckList(int bits);

Param* paramCreate(const char* paramName, ParamInfo* paramInfo, const char* paramValue);
void paramRelease(Param* param);
int paramSetupDataInfoByStr(Param* param, const char* str);
int paramSetupDataInfoByVal(Param* param, const void* data, size_t arraySize);
char* paramNewDataStr(Param* param);
char* paramNewDataStrWithMode(Param* param, int uArrayHexMode);
int paramGetFieldVal(Param* param, FieldInfo* fieldInfo, unsigned int* val);
int paramSetFieldVal(Param* param, FieldInfo* fieldInfo, unsigned int val);
void utilShowParamValue(Param* param);

int utilConvDataStringToNative(int dataType, const char* paramDataStr, void** paramData,
                               size_t* arraySize);
char* utilConvDataToString(int dataType, const void* data, size_t arraySize, int uArrayHexMode);

/* The audio type's parameter declarations. */
size_t audioTypeGetNumOfParamInfo(AudioType* audioType);
ParamInfo* audioTypeGetParamInfoByIndex(AudioType* audioType, size_t index);
ParamInfo* audioTypeGetParamInfoByName(AudioType* audioType, const char* paramName);

#ifdef __cplusplus
}
#endif

#endif
