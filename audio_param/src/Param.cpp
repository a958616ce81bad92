// The parameter value record: creation from text, replacement, text form
// and printing.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamInfo.h>

#include "DataType.h"
#include "Log.h"

using pv::Kind;

extern "C" {

Param* paramCreate(const char* paramName, ParamInfo* paramInfo, const char* paramValue) {
  if (paramInfo == nullptr) {
    ERR_LOG("%s(), The paramInfo is NULL, cannot create %s param!\n", __FUNCTION__,
            paramName ? paramName : "NULL");
    return nullptr;
  }
  // A name must be given; only the missing paramInfo case is logged.
  if (paramName == nullptr) return nullptr;
  Param* param = (Param*)calloc(1, sizeof(Param));
  param->name = strdup(paramName);
  param->paramInfo = paramInfo;
  // A value that does not convert leaves data null and arraySize 0.
  paramSetupDataInfoByStr(param, paramValue);
  return param;
}

void paramRelease(Param* param) {
  if (param == nullptr) return;
  free(param->name);
  free(param->data);
  free(param);
}

int paramSetupDataInfoByStr(Param* param, const char* str) {
  if (param == nullptr || param->paramInfo == nullptr) {
    ERR_LOG("%s(), Param is NULL\n", __FUNCTION__);
    return 0;
  }
  // The new value replaces the old one, whose buffer this function owns here.
  free(param->data);
  // The conversion sets both data and arraySize from the text according to the declared data type.
  return utilConvDataStringToNative(param->paramInfo->dataType, str, &param->data, &param->arraySize);
}

// Does not free the buffer it replaces; audioTypeSetParamData keeps the old pointer so it can
// restore it on failure or free it on success.
int paramSetupDataInfoByVal(Param* param, const void* data, size_t arraySize) {
  if (param == nullptr || param->paramInfo == nullptr) {
    ERR_LOG("%s(), Param is NULL\n", __FUNCTION__);
    return 0;
  }
  int type = param->paramInfo->dataType;
  const pv::TypeRow* row = pv::typeRow(type);
  // For an unknown or out-of-range type, or null data, it returns 0 and leaves param->data and
  // arraySize unchanged.
  if (row == nullptr || type < TYPE_STR || type > TYPE_DOUBLE_ARRAY || data == nullptr) return 0;
  switch (row->kind) {
    case Kind::Text:
      param->data = strdup((const char*)data);
      return 1;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
      // The scalar kinds are stored in 4 bytes, copied as they are.
      param->data = malloc(4);
      memcpy(param->data, data, 4);
      return 1;
    default: {
      // calloc refuses a count whose byte size would overflow.
      void* copy = calloc(arraySize ? arraySize : 1, row->width);
      if (copy == nullptr) return 0;
      memcpy(copy, data, arraySize * row->width);
      param->data = copy;
      param->arraySize = arraySize;
      return 1;
    }
  }
}

char* paramNewDataStrWithMode(Param* param, int uArrayHexMode) {
  if (param == nullptr || param->paramInfo == nullptr) {
    ERR_LOG("%s(), param is NULL\n", __FUNCTION__);
    return nullptr;
  }
  return utilConvDataToString(param->paramInfo->dataType, param->data, param->arraySize, uArrayHexMode);
}

// Defaults to mode 1, the same mode audioTypeSetParamData uses when it logs a value.
char* paramNewDataStr(Param* param) { return paramNewDataStrWithMode(param, 1); }

void utilShowParamValue(Param* param) {
  if (param == nullptr || param->paramInfo == nullptr) {
    ERR_LOG("%s(), param is NULL\n", __FUNCTION__);
    return;
  }
  int type = param->paramInfo->dataType;
  const char* typeName = paramDataTypeToStr(type);
  const pv::TypeRow* row = pv::typeRow(type);
  // An unknown type or missing data is shown as a raw pointer and never dereferenced.
  Kind kind = row != nullptr && type != TYPE_UNKNOWN && param->data != nullptr ? row->kind : Kind::None;
  switch (kind) {
    case Kind::Text:
      printf("param name = %s, value = %s (type = %s)\n", param->name, (const char*)param->data, typeName);
      return;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:  // the value's bits, as "%d" shows them
      printf("param name = %s, value = %d (type = %s)\n", param->name, *(const int32_t*)param->data,
             typeName);
      return;
    case Kind::None:
      printf("param name = %s, value = 0x%p (type = %s)\n", param->name, param->data, typeName);
      return;
    default:
      break;
  }
  // Only the array kinds reach this point: double arrays print as %f, unsigned arrays as hex bits
  // of row->width bytes per element, and the others as signed values of that width.
  printf("param name = %s (type = %s, size = %d)\n", param->name, typeName, (int)param->arraySize);
  for (size_t i = 0; i < param->arraySize; i++) {
    if (kind == Kind::DoubleArray) {
      printf("\tarray[%d] %f\n", (int)i, ((const double*)param->data)[i]);
    } else if (kind == Kind::UnsignedArray) {
      printf("\tarray[%d] 0x%x\n", (int)i, pv::elemGetBits(param->data, row->width, i));
    } else {
      printf("\tarray[%d] %d\n", (int)i, pv::elemGetSigned(param->data, row->width, i));
    }
  }
}

}  // extern "C"
