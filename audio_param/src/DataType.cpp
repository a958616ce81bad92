// The data types: names, native widths, element access and integer parsing
// with the handset's 32-bit long semantics.
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamInfo.h>

#include "DataType.h"
#include "Log.h"

namespace pv {
namespace {

// Indexed by type + 1, from "unknown" (-1) to "Field" (11).
constexpr TypeRow kTypes[] = {
    {"unknown", Kind::Text, 0, nullptr},
    {"string", Kind::Text, 0, nullptr},
    {"int", Kind::Int, 4, "int"},
    {"uint", Kind::Uint, 4, "uint"},
    {"float", Kind::Float, 4, "float"},
    {"byte_array", Kind::SignedArray, 1, "byte"},
    {"ubyte_array", Kind::UnsignedArray, 1, "ubyte"},
    {"short_array", Kind::SignedArray, 2, "short"},
    {"ushort_array", Kind::UnsignedArray, 2, "ushort"},
    {"int_array", Kind::SignedArray, 4, "int"},
    {"uint_array", Kind::UnsignedArray, 4, "uint"},
    {"double_array", Kind::DoubleArray, 8, "double"},
    {"Field", Kind::None, 0, nullptr},
};
// The +2 covers the unknown row below TYPE_STR and the row of TYPE_FIELD itself, so a type added
// without a row fails to compile.
static_assert(sizeof kTypes / sizeof kTypes[0] == TYPE_FIELD + 2, "one row per type");

// Sign and magnitude as strtoul reads them; false when no number starts the text.
bool parseMagnitude(const char* text, bool* negative, unsigned long long* magnitude, bool* overflow) {
  const char* p = text;
  while (isspace((unsigned char)*p)) p++;
  *negative = *p == '-';
  if (*p == '+' || *p == '-') p++;
  // A number in base 0 starts with a digit; strtoull would also take a second sign.
  if (!isdigit((unsigned char)*p)) return false;
  char* end = nullptr;
  // errno is saved and restored so that only this call's ERANGE is seen and the caller's errno is
  // kept.
  int saved = errno;
  errno = 0;
  *magnitude = strtoull(p, &end, 0);
  *overflow = errno == ERANGE;
  errno = saved;
  return end != p;
}

}  // namespace

// Maps -1 to row 0 ("unknown") and 11 to row 12 ("Field").
const TypeRow* typeRow(int dataType) {
  return dataType >= TYPE_UNKNOWN && dataType <= TYPE_FIELD ? &kTypes[dataType + 1] : nullptr;
}

// Widths 1 and 2 are zero-extended; any other width reads a full 32-bit element.
uint32_t elemGetBits(const void* data, size_t width, size_t i) {
  switch (width) {
    case 1: return ((const uint8_t*)data)[i];
    case 2: return ((const uint16_t*)data)[i];
    default: return ((const uint32_t*)data)[i];
  }
}

// Sign-extends: a byte of 0xFF gives -1 here but 255 from elemGetBits.
int32_t elemGetSigned(const void* data, size_t width, size_t i) {
  switch (width) {
    case 1: return ((const int8_t*)data)[i];
    case 2: return ((const int16_t*)data)[i];
    default: return ((const int32_t*)data)[i];
  }
}

// Keeps the low bytes only: storing 300 into a byte array leaves 44.
void elemSetBits(void* data, size_t width, size_t i, uint32_t value) {
  switch (width) {
    case 1: ((uint8_t*)data)[i] = (uint8_t)value; break;
    case 2: ((uint16_t*)data)[i] = (uint16_t)value; break;
    default: ((uint32_t*)data)[i] = value; break;
  }
}

// Text with no leading number gives 0 and true, as strtol gives 0 without a range error.
// "2147483648" gives INT32_MAX and false, while "-2147483648" gives INT32_MIN and true.
bool parseLong32(const char* text, int32_t* out) {
  bool negative = false, overflow = false;
  unsigned long long magnitude = 0;
  *out = 0;
  if (!parseMagnitude(text, &negative, &magnitude, &overflow)) return true;
  // A negative value may reach 2^31 and a positive one only 2^31 - 1, mirroring the asymmetric
  // int32 range.
  const unsigned long long limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (overflow || magnitude > limit) {
    *out = negative ? INT32_MIN : INT32_MAX;
    return false;
  }
  *out = negative ? (int32_t)(0 - (int64_t)magnitude) : (int32_t)magnitude;
  return true;
}

// "-1" gives 0xFFFFFFFF and true; "4294967296" gives UINT32_MAX and false.
bool parseULong32(const char* text, uint32_t* out) {
  bool negative = false, overflow = false;
  unsigned long long magnitude = 0;
  *out = 0;
  if (!parseMagnitude(text, &negative, &magnitude, &overflow)) return true;
  if (overflow || magnitude > 0xFFFFFFFFull) {
    *out = UINT32_MAX;
    return false;
  }
  // strtoul negates a negative number in the unsigned type.
  *out = negative ? 0u - (uint32_t)magnitude : (uint32_t)magnitude;
  return true;
}

}  // namespace pv

extern "C" {

// Only types from TYPE_STR to TYPE_DOUBLE_ARRAY are matched, case-sensitively, so "unknown" and
// "Field" both give TYPE_UNKNOWN.
int paramDataTypeToEnum(const char* dataType) {
  if (dataType == nullptr) {
    ERR_LOG("%s(), dataType is NULL\n", __FUNCTION__);
    return TYPE_UNKNOWN;
  }
  for (int t = TYPE_STR; t <= TYPE_DOUBLE_ARRAY; t++) {
    if (strcmp(dataType, pv::typeRow(t)->name) == 0) return t;
  }
  return TYPE_UNKNOWN;
}

// Any value outside the table gives the same text as TYPE_UNKNOWN.
const char* paramDataTypeToStr(int dataType) {
  const pv::TypeRow* row = pv::typeRow(dataType);
  return row != nullptr ? row->name : "unknown";
}

}  // extern "C"
