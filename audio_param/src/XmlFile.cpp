// Parsing the library's XML files and their "major.minor" versions.
#include "XmlFile.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

#include <kv/path.h>
#include <libxml/parser.h>

// The path is first resolved into a PATH_MAX buffer. XML_PARSE_NONET stops network fetches, and
// the two other flags keep libxml2 from printing errors and warnings.
xmlDocPtr pvParseXmlFile(const char* path) {
  char resolved[PATH_MAX];
  if (path == nullptr || kv_resolve_path(path, resolved, sizeof resolved) == nullptr) {
    return nullptr;
  }
  return xmlReadFile(resolved, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

bool pvParseVersion(const char* text, int* major, int* minor) {
  auto number = [](const char* s, char** end, int* out) {
    errno = 0;
    long v = strtol(s, end, 10);
    if (*end == s) return false;
    // For example, "99999999999" clamps to INT_MAX.
    if (errno == ERANGE || v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (int)v;
    return true;
  };
  char* end = nullptr;
  int maj = 0, min = 0;
  if (text == nullptr || !number(text, &end, &maj)) {
    return false;
  }
  *major = maj;
  // "2.5" sets 2 and 5, while "2.x" sets only the major.
  if (*end == '.' && number(end + 1, &end, &min)) *minor = min;
  return true;
}
