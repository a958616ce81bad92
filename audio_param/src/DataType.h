// The data type table and native element access shared by the conversions,
// the parameter value functions and the bit fields.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pv {

enum class Kind { Text, Int, Uint, Float, SignedArray, UnsignedArray, DoubleArray, None };

struct TypeRow {
  const char* name;      // the "type" attribute text
  Kind kind;
  size_t width;          // bytes per element (scalars: the value's size)
  const char* convName;  // the word in "Cannot convert ... to <word>[ array]!"
};

// The row of a type from -1 ("unknown") to 11 ("Field"); null outside.
const TypeRow* typeRow(int dataType);
inline bool isIntArray(const TypeRow* row) {
  return row != nullptr && (row->kind == Kind::SignedArray || row->kind == Kind::UnsignedArray);
}

// Element i of an integer array of the given width, as unsigned bits / as a
// sign-extended value; the store keeps the low `width` bytes of value.
uint32_t elemGetBits(const void* data, size_t width, size_t i);
int32_t elemGetSigned(const void* data, size_t width, size_t i);
void elemSetBits(void* data, size_t width, size_t i, uint32_t value);

// strtol / strtoul with base 0 as on a 32-bit long: the same results and range
// errors on every host. A range error returns false.
bool parseLong32(const char* text, int32_t* out);
bool parseULong32(const char* text, uint32_t* out);

}  // namespace pv
