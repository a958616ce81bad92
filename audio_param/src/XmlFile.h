// Parsing the library's XML files and their "major.minor" versions.
#pragma once

#include <libxml/tree.h>

// Parses a handset path; null when it cannot be resolved or parsed.
xmlDocPtr pvParseXmlFile(const char* path);

// "major.minor" as "%d.%d" reads it: a major without a readable minor ("2",
// "2.", "2.x") sets the major and leaves *minor as it was. Numbers beyond int
// clamp, so an absurd major reads as too new rather than wrapping. False when
// no major can be read.
bool pvParseVersion(const char* text, int* major, int* minor);
