/*
 * Reads and writes a small JSON dialect. JSONValue::Parse walks the text recursively through
 * parseAt, which dispatches on the first non-space byte to objects, arrays, strings, numbers or
 * the three literals and returns the offset just past the value or kJSONMalformed; numbers become
 * only 32-bit integers or floats. Objects and arrays are JSONCompound subclasses held by sp, so
 * one compound can be shared by several values. toString writes the tree back out with two-space
 * indents and the escapes of kEscapes.
 */
#include "JSONObject.h"

#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <string>

namespace android {

namespace {

// Nested objects and arrays deeper than this are refused rather than
// recursing until the stack runs out on a damaged file.
constexpr int kMaxNesting = 128;

// Each JSON escape pairs the raw byte with its letter; reading and writing look up the same table,
// so both accept exactly these eight escapes and no backslash-u form.
struct Escape {
  char raw;   // the byte
  char code;  // the letter after the backslash
};
constexpr Escape kEscapes[] = {
    {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'},
    {'\r', 'r'}, {'"', '"'},  {'/', '/'},  {'\\', '\\'},
};

const Escape* escapeForRaw(char c) {
  for (const Escape& e : kEscapes)
    if (e.raw == c) return &e;
  return nullptr;
}

const Escape* escapeForCode(char c) {
  for (const Escape& e : kEscapes)
    if (e.code == c) return &e;
  return nullptr;
}

void appendIndent(AString* out, size_t depth) {
  for (size_t i = 0; i < depth; ++i) out->append("  ", 2);
}

// Writes text escaped and between double quotes; keys and string values both go through here.
void appendQuoted(AString* out, const AString& text) {
  AString escaped;
  EscapeString(text.c_str(), text.size(), &escaped);
  out->append('"');
  out->append(escaped);
  out->append('"');
}

size_t skipSpace(const char* data, size_t size, size_t pos) {
  while (pos < size && isspace(static_cast<unsigned char>(data[pos]))) ++pos;
  return pos;
}

bool isDigitAt(const char* data, size_t size, size_t pos) {
  return pos < size && isdigit(static_cast<unsigned char>(data[pos]));
}

// Reads a run of at least one digit at *pos whose value must not pass limit.
// *overflow given: a longer run is read whole, with *overflow set and *value
// past the limit, instead of failing.
bool parseDigits(const char* data, size_t size, size_t* pos, int64_t limit, int64_t* value,
                 bool* overflow = nullptr) {
  if (!isDigitAt(data, size, *pos)) return false;
  int64_t v = 0;
  while (isDigitAt(data, size, *pos)) {
    // Digits stop being added once v passes limit, so v never grows much past ten times limit and
    // int64 cannot overflow; e.g. limit 2147483648 with "99999999999" stops at 9999999999 and,
    // with overflow given, still reads all eleven digits.
    if (v <= limit) v = v * 10 + (data[*pos] - '0');
    if (v > limit) {
      if (!overflow) return false;
      *overflow = true;
    }
    ++*pos;
  }
  *value = v;
  return true;
}

// The text has been checked against the number grammar already; strtof gives
// the float nearest to it, so a value written with "%f" reads back as the float
// closest to that text. The C locale keeps '.' the decimal point.
float toFloat(const char* data, size_t length) {
  // The locale is created once, on the first call; if that fails the process locale is used.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  std::string text(data, length);
  return cLocale ? strtof_l(text.c_str(), nullptr, cLocale) : strtof(text.c_str(), nullptr);
}

// A string whose opening quote is at data[pos]; gives the offset after the
// closing quote, or -1.
ssize_t parseString(const char* data, size_t size, size_t pos, AString* out) {
  AString text;
  // Steps over the opening quote. Only the escapes of kEscapes are decoded; any other letter after
  // a backslash, or a backslash as the last byte, fails, and other bytes, control bytes included,
  // are kept as they are.
  ++pos;
  while (pos < size) {
    char c = data[pos++];
    if (c == '"') {
      *out = text;
      return static_cast<ssize_t>(pos);
    }
    if (c == '\\') {
      if (pos >= size) break;
      const Escape* e = escapeForCode(data[pos++]);
      if (!e) return -1;
      c = e->raw;
    }
    text.append(c);
  }
  return -1;
}

// A number starting at data[pos]; gives the offset after it, or -1.
ssize_t parseNumber(const char* data, size_t size, size_t pos, JSONValue* out) {
  constexpr int64_t kInt32Max = 2147483647;
  const size_t start = pos;
  // A lone '-' fails at the digit check below.
  const bool negative = data[pos] == '-';
  if (negative) ++pos;

  // The whole-number run is read to its end: only an integer must fit 32 bits.
  // A real may have more digits there, as "%f" writes a float of 2^31 or more.
  int64_t whole = 0;
  bool wholeOverflow = false;
  if (!isDigitAt(data, size, pos)) return -1;
  // A leading zero must stand alone, so "0" and "0.5" read but "01" fails.
  if (data[pos] == '0') {
    ++pos;
    if (isDigitAt(data, size, pos)) return -1;
  } else if (!parseDigits(data, size, &pos, kInt32Max + 1, &whole, &wholeOverflow)) {
    return -1;
  }

  bool real = false;
  int64_t ignored;
  if (pos < size && data[pos] == '.') {
    ++pos;
    // The fraction's value is thrown away; toFloat reads the whole text.
    if (!parseDigits(data, size, &pos, kInt32Max, &ignored)) return -1;
    real = true;
  }
  if (pos < size && (data[pos] == 'e' || data[pos] == 'E')) {
    ++pos;
    // The exponent may carry one sign, and at least one digit must follow.
    if (pos < size && (data[pos] == '+' || data[pos] == '-')) ++pos;
    if (!parseDigits(data, size, &pos, kInt32Max, &ignored)) return -1;
    real = true;
  }

  if (real) {
    // A value beyond the float range is an overflow as well.
    const float value = toFloat(data + start, pos - start);
    // strtof gives infinity for a value beyond float range, e.g. "1e39", so such a number is
    // refused.
    if (!std::isfinite(value)) return -1;
    out->setFloat(value);
  } else {
    // The integer run may reach 2^31 only as -2147483648.
    if (wholeOverflow || (whole > kInt32Max && !negative)) return -1;
    // "-0" reads as the integer 0.
    out->setInt32(static_cast<int32_t>(negative ? -whole : whole));
  }
  return static_cast<ssize_t>(pos);
}

// Callers pass pos < size, so size - pos does not wrap; a literal followed by more letters, as in
// "nullx", still matches here and the rest is left to the caller.
bool matchLiteral(const char* data, size_t size, size_t pos, const char* literal) {
  size_t n = strlen(literal);
  return size - pos >= n && memcmp(data + pos, literal, n) == 0;
}

}  // namespace

// Clears out first, then copies each byte, replacing the eight bytes of kEscapes with a backslash
// and letter; e.g. a/b becomes a\/b, while control bytes not in the table pass through as they
// are.
void EscapeString(const char* in, size_t size, AString* out) {
  out->clear();
  for (size_t i = 0; i < size; ++i) {
    const Escape* e = escapeForRaw(in[i]);
    if (e) {
      out->append('\\');
      out->append(e->code);
    } else {
      out->append(in[i]);
    }
  }
}

// ---- JSONValue ----

ssize_t JSONValue::Parse(const char* data, size_t size, JSONValue* out) {
  // Starts at nesting 0; text after the value is not examined, so a caller that wants the whole
  // text to be one value must check the rest itself.
  return parseAt(data, size, out, 0);
}

ssize_t JSONValue::parseAt(const char* data, size_t size, JSONValue* out, int nesting) {
  // Leading spaces are skipped; an empty or all-space input is malformed.
  size_t pos = skipSpace(data, size, 0);
  if (pos >= size) return kJSONMalformed;

  const char c = data[pos];
  if (c == '{' || c == '[') {
    // The check comes before a container is entered, so at most kMaxNesting levels of brackets are
    // read, nesting 0 to 127.
    if (nesting >= kMaxNesting) return kJSONMalformed;
    const bool isObject = c == '{';
    const char close = isObject ? '}' : ']';
    // Exactly one of obj and array is made, chosen by the opening byte; the other stays null.
    sp<JSONObject> obj = isObject ? new JSONObject : nullptr;
    sp<JSONArray> array = isObject ? nullptr : new JSONArray;

    pos = skipSpace(data, size, pos + 1);
    // An empty container, {} or [], closes at once with no elements.
    if (pos < size && data[pos] == close) {
      ++pos;
    } else {
      for (;;) {
        AString key;
        if (isObject) {
          pos = skipSpace(data, size, pos);
          // Object keys must be quoted strings; a bare name fails.
          if (pos >= size || data[pos] != '"') return kJSONMalformed;
          ssize_t end = parseString(data, size, pos, &key);
          if (end < 0) return kJSONMalformed;
          pos = skipSpace(data, size, static_cast<size_t>(end));
          if (pos >= size || data[pos] != ':') return kJSONMalformed;
          ++pos;
        }
        JSONValue element;
        // The element is parsed on the rest of the buffer one level deeper, and its returned
        // offset is relative to data + pos.
        ssize_t n = parseAt(data + pos, size - pos, &element, nesting + 1);
        if (n < 0) return kJSONMalformed;
        pos += static_cast<size_t>(n);
        if (isObject) {
          obj->setValue(key, element);
        } else {
          array->addValue(element);
        }

        pos = skipSpace(data, size, pos);
        // Running out of text before the closing bracket, e.g. "[1,2", is malformed.
        if (pos >= size) return kJSONMalformed;
        if (data[pos] == close) {
          ++pos;
          break;
        }
        if (data[pos] != ',') return kJSONMalformed;
        // A closing bracket may follow the last comma.
        pos = skipSpace(data, size, pos + 1);
        if (pos < size && data[pos] == close) {
          ++pos;
          break;
        }
      }
    }
    // out is written only once the container is complete, so a failure anywhere inside leaves out
    // as it was.
    if (isObject) {
      out->setObject(obj);
    } else {
      out->setArray(array);
    }
    return static_cast<ssize_t>(pos);
  }

  if (c == '"') {
    AString text;
    ssize_t end = parseString(data, size, pos, &text);
    if (end < 0) return kJSONMalformed;
    out->setString(text);
    return end;
  }

  // A number starts with '-' or a digit; a leading '+' or '.' falls through to the literals and
  // fails.
  if (c == '-' || isdigit(static_cast<unsigned char>(c))) {
    ssize_t end = parseNumber(data, size, pos, out);
    return end < 0 ? kJSONMalformed : end;
  }

  struct Literal {
    const char* text;
    FieldType type;
    bool value;
  };
  // Literals are matched case-sensitively, so "True" fails; null leaves out unset.
  static const Literal kLiterals[] = {
      {"null", TYPE_NULL, false}, {"true", TYPE_BOOLEAN, true}, {"false", TYPE_BOOLEAN, false}};
  for (const Literal& l : kLiterals) {
    if (matchLiteral(data, size, pos, l.text)) {
      if (l.type == TYPE_NULL) {
        out->unset();
      } else {
        out->setBoolean(l.value);
      }
      return static_cast<ssize_t>(pos + strlen(l.text));
    }
  }
  return kJSONMalformed;
}

// Each getter answers false without touching out when the type differs; nothing is converted, so
// getFloat on the integer 3 fails.
bool JSONValue::getInt32(int32_t* out) const {
  if (mType != TYPE_INT32) return false;
  *out = mScalar.i32;
  return true;
}

bool JSONValue::getFloat(float* out) const {
  if (mType != TYPE_FLOAT) return false;
  *out = mScalar.f;
  return true;
}

bool JSONValue::getString(AString* out) const {
  if (mType != TYPE_STRING) return false;
  *out = mString;
  return true;
}

bool JSONValue::getBoolean(bool* out) const {
  if (mType != TYPE_BOOLEAN) return false;
  *out = mScalar.b;
  return true;
}

bool JSONValue::getObject(sp<JSONObject>* out) const {
  if (mType != TYPE_OBJECT) return false;
  *out = static_cast<JSONObject*>(mCompound.get());
  return true;
}

bool JSONValue::getArray(sp<JSONArray>* out) const {
  if (mType != TYPE_ARRAY) return false;
  *out = static_cast<JSONArray*>(mCompound.get());
  return true;
}

// Returns the value to null and drops any string and this value's reference to a compound.
void JSONValue::unset() {
  mType = TYPE_NULL;
  mScalar.i32 = 0;
  mString.clear();
  mCompound.clear();
}

void JSONValue::setInt32(int32_t value) {
  unset();
  mType = TYPE_INT32;
  mScalar.i32 = value;
}

void JSONValue::setFloat(float value) {
  unset();
  mType = TYPE_FLOAT;
  mScalar.f = value;
}

void JSONValue::setString(const AString& value) {
  AString copy(value);  // value may be this value's own string
  unset();
  mType = TYPE_STRING;
  mString = copy;
}

void JSONValue::setBoolean(bool value) {
  unset();
  mType = TYPE_BOOLEAN;
  mScalar.b = value;
}

void JSONValue::setObject(const sp<JSONObject>& obj) {
  sp<JSONCompound> keep = obj.get();  // obj may be owned by this value
  unset();
  // A null object leaves the value null rather than an empty object.
  if (keep == nullptr) return;
  mType = TYPE_OBJECT;
  mCompound = keep;
}

void JSONValue::setArray(const sp<JSONArray>& array) {
  sp<JSONCompound> keep = array.get();
  unset();
  if (keep == nullptr) return;
  mType = TYPE_ARRAY;
  mCompound = keep;
}

// Scalars are written in place and a compound writes itself at the same depth; indentFirst only
// adds the leading indent, which object members leave out as their key already stands before them.
AString JSONValue::toString(size_t depth, bool indentFirst) const {
  AString out;
  if (indentFirst) appendIndent(&out, depth);
  switch (mType) {
    case TYPE_STRING:
      appendQuoted(&out, mString);
      break;
    case TYPE_INT32:
      out.append(static_cast<int>(mScalar.i32));
      break;
    case TYPE_FLOAT:
      out.append(mScalar.f);
      break;
    case TYPE_BOOLEAN:
      out.append(mScalar.b ? "true" : "false");
      break;
    case TYPE_NULL:
      out.append("null");
      break;
    case TYPE_OBJECT:
    case TYPE_ARRAY:
      out.append(mCompound->toString(depth, false));
      break;
  }
  return out;
}

// ---- JSONCompound, JSONObject, JSONArray ----

sp<JSONCompound> JSONCompound::Parse(const char* data, size_t size) {
  JSONValue value;
  // Malformed text, or a top-level scalar such as "5", gives null.
  if (JSONValue::Parse(data, size, &value) < 0) return nullptr;
  if (value.type() != JSONValue::TYPE_OBJECT && value.type() != JSONValue::TYPE_ARRAY)
    return nullptr;
  return value.mCompound;
}

AString JSONCompound::toString(size_t depth, bool indentFirst) const {
  AString out;
  if (indentFirst) appendIndent(&out, depth);
  out.append(internalToString(depth));
  return out;
}

void JSONObject::setValue(const AString& key, const JSONValue& value) {
  mValues.add(key, value);
}

// A missing key gives false and leaves value untouched.
bool JSONObject::getValue(const AString& key, JSONValue* value) const {
  ssize_t i = mValues.indexOfKey(key);
  if (i < 0) return false;
  *value = mValues.valueAt(static_cast<size_t>(i));
  return true;
}

// Keys are indented at depth+1 and values written at depth+2; e.g. {"a": {"b": 1}} at depth 0 puts
// "a" two spaces in, "b" six and the inner closing brace four. An empty object still writes a
// blank line between its braces.
AString JSONObject::internalToString(size_t depth) const {
  AString out("{\n");
  for (size_t i = 0; i < mValues.size(); ++i) {
    if (i > 0) out.append(",\n");
    appendIndent(&out, depth + 1);
    appendQuoted(&out, mValues.keyAt(i));
    out.append(": ");
    out.append(mValues.valueAt(i).toString(depth + 2, false));
  }
  out.append("\n");
  appendIndent(&out, depth);
  out.append("}");
  return out;
}

void JSONArray::addValue(const JSONValue& value) {
  mValues.add(value);
}

// An index past the end gives false and leaves value as it was.
bool JSONArray::getValue(size_t index, JSONValue* value) const {
  if (index >= mValues.size()) return false;
  *value = mValues.itemAt(index);
  return true;
}

// Each element writes its own indent of depth+1, as indentFirst is true.
AString JSONArray::internalToString(size_t depth) const {
  AString out("[\n");
  for (size_t i = 0; i < mValues.size(); ++i) {
    if (i > 0) out.append(",\n");
    out.append(mValues.itemAt(i).toString(depth + 1, true));
  }
  out.append("\n");
  appendIndent(&out, depth);
  out.append("]");
  return out;
}

}  // namespace android
