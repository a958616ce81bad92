// Conversions between a value's text form (as in the data file) and its
// native form, driven by the data type table.
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <utstring.h>

#include <paramvault/ParamInfo.h>

#include "DataType.h"
#include "Log.h"

using pv::Kind;
using pv::TypeRow;

namespace {

constexpr const char* kToNative = "utilConvDataStringToNative";

// A 32-bit integer as text, signed or unsigned, as the bit pattern it stores.
bool parseBits32(bool isSigned, const char* text, uint32_t* bits) {
  if (!isSigned) return pv::parseULong32(text, bits);
  int32_t v = 0;
  bool ok = pv::parseLong32(text, &v);
  *bits = (uint32_t)v;
  return ok;
}

// One integer array element: a range error is reported, the value truncated
// to the element width otherwise.
bool convIntElem(const TypeRow* row, const char* text, void* data, size_t i) {
  uint32_t bits = 0;
  if (!parseBits32(row->kind == Kind::SignedArray, text, &bits)) {
    ERR_LOG("%s(), Cannot convert \"%s\" to %s array!\n", kToNative, text, row->convName);
    return false;
  }
  pv::elemSetBits(data, row->width, i, bits);
  return true;
}

// One double element: the whole text must be a number in range.
bool convDoubleElem(const char* text, void* data, size_t i) {
  char* end = nullptr;
  errno = 0;
  double v = strtod(text, &end);
  if (errno == ERANGE || *end != '\0') {
    ERR_LOG("%s(), Cannot convert \"%s\" to double array!\n", kToNative, text);
    return false;
  }
  ((double*)data)[i] = v;
  return true;
}

bool convElem(const TypeRow* row, const char* text, void* data, size_t i) {
  return row->kind == Kind::DoubleArray ? convDoubleElem(text, data, i) : convIntElem(row, text, data, i);
}

// Arrays: one element per comma-separated place; places without a piece
// (",," or a trailing comma) stay zero.
void* convArray(const TypeRow* row, const char* text, size_t* count) {
  size_t n = 1;
  for (const char* p = text; *p != '\0'; p++) n += *p == ',';
  void* data = calloc(n, row->width);
  if (data == nullptr) return nullptr;
  bool ok = true;
  if (n == 1) {
    ok = convElem(row, text, data, 0);
  } else {
    char* copy = strdup(text);
    char* save = nullptr;
    size_t i = 0;
    for (char* piece = strtok_r(copy, ",", &save); ok && piece != nullptr;
         piece = strtok_r(nullptr, ",", &save)) {
      ok = convElem(row, piece, data, i++);
    }
    free(copy);
    if (ok && i == 0 && row->kind == Kind::DoubleArray) {
      ERR_LOG("%s(), elemData is NULL", kToNative);
      ok = false;
    }
  }
  if (!ok) {
    free(data);
    return nullptr;
  }
  *count = n;
  return data;
}

// Scalars: "int" and "uint" as 32-bit integers, "float" through double with
// a value beyond the float range refused like a range error.
void* convScalar(const TypeRow* row, const char* text) {
  bool ok;
  uint32_t bits = 0;
  float f = 0;
  if (row->kind == Kind::Float) {
    errno = 0;
    double d = strtod(text, nullptr);
    ok = errno != ERANGE && !(isfinite(d) && fabs(d) > FLT_MAX);
    f = (float)d;
  } else {
    ok = parseBits32(row->kind == Kind::Int, text, &bits);
  }
  if (!ok) {
    ERR_LOG("%s(), Cannot convert \"%s\" to %s!\n", kToNative, text, row->convName);
    return nullptr;
  }
  void* data = malloc(4);
  if (row->kind == Kind::Float) {
    memcpy(data, &f, 4);
  } else {
    memcpy(data, &bits, 4);
  }
  return data;
}

// Takes the finished text out of a growable string.
char* release(UT_string* s) {
  char* text = utstring_body(s);
  free(s);
  return text;
}

}  // namespace

extern "C" {

int utilConvDataStringToNative(int dataType, const char* paramDataStr, void** paramData,
                               size_t* arraySize) {
  if (paramData == nullptr || arraySize == nullptr) return 0;
  *paramData = nullptr;
  *arraySize = 0;
  errno = 0;
  const TypeRow* row = pv::typeRow(dataType);
  if (row == nullptr || row->kind == Kind::None) return 1;  // nothing to hold
  if (paramDataStr == nullptr) return 0;
  switch (row->kind) {
    case Kind::Text:
      *paramData = strdup(paramDataStr);
      return 1;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
      *paramData = convScalar(row, paramDataStr);
      return *paramData != nullptr;
    default:
      *paramData = convArray(row, paramDataStr, arraySize);
      return *paramData != nullptr;
  }
}

char* utilConvDataToString(int dataType, const void* data, size_t arraySize, int uArrayHexMode) {
  const TypeRow* row = pv::typeRow(dataType);
  if (row == nullptr || dataType == TYPE_UNKNOWN || row->kind == Kind::None) return nullptr;
  bool array = row->kind == Kind::SignedArray || row->kind == Kind::UnsignedArray ||
               row->kind == Kind::DoubleArray;
  if (data == nullptr && !(array && arraySize == 0)) return nullptr;
  UT_string* s;
  utstring_new(s);  // initial capacity 100 bytes
  switch (row->kind) {
    case Kind::Text: utstring_printf(s, "%s", (const char*)data); break;
    case Kind::Int: utstring_printf(s, "%d", *(const int32_t*)data); break;
    case Kind::Uint: utstring_printf(s, "%u", *(const uint32_t*)data); break;
    case Kind::Float: utstring_printf(s, "%f", (double)*(const float*)data); break;
    default:
      for (size_t i = 0; i < arraySize; i++) {
        if (i > 0) utstring_printf(s, ",");
        if (row->kind == Kind::DoubleArray) {
          utstring_printf(s, "%f", ((const double*)data)[i]);
        } else if (row->kind == Kind::SignedArray) {
          utstring_printf(s, "%d", pv::elemGetSigned(data, row->width, i));
        } else if (uArrayHexMode) {
          utstring_printf(s, "0x%X", pv::elemGetBits(data, row->width, i));
        } else {
          // As "%d" of the element: a uint32 of 2^31 or more prints negative.
          utstring_printf(s, "%d", (int32_t)pv::elemGetBits(data, row->width, i));
        }
      }
      break;
  }
  return release(s);
}

}  // extern "C"
