// Walking the record elements of the library's XML files.
#pragma once

#include <libxml/tree.h>

extern "C" {
// The first record element `elemName` under parent, and the next one after node.
xmlNode* xmlFirstRecord(xmlNode* parent, const char* elemName);
xmlNode* xmlNextRecord(xmlNode* node, const char* elemName);
}
