// An attribute value of an XML element, owned and freed with its holder.
#pragma once

#include <libxml/tree.h>

#include <paramvault/AudioType.h>

class XmlAttr {
 public:
  XmlAttr(xmlNode* node, const char* name) : mText(xmlNodeGetProp(node, name)) {}
  explicit XmlAttr(xmlChar* text) : mText(text) {}
  ~XmlAttr() { xmlFree(mText); }
  XmlAttr(const XmlAttr&) = delete;
  XmlAttr& operator=(const XmlAttr&) = delete;

  // The text; null when the attribute is absent.
  const char* str() const { return (const char*)mText; }
  // The text, or "NULL" for messages.
  const char* shown() const { return mText ? (const char*)mText : "NULL"; }
  bool present() const { return mText != nullptr; }

 private:
  xmlChar* mText;
};
