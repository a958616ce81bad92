// paramvault get and paramvault explain.
#include <cstdlib>
#include <sstream>
#include <string>

#include "Commands.h"
#include "Resolve.h"

namespace pvtool {

namespace {

// The check-list name of value ("0,off,1,on"), or the empty text.
std::string checkName(const FieldInfo* field, unsigned value) {
  // The list alternates value and name. A null list reads as empty and gives no name.
  std::stringstream in(field->checkListStr ? field->checkListStr : "");
  std::string val;
  std::string name;
  while (std::getline(in, val, ',') && std::getline(in, name, ',')) {
    // With base 0, strtoul accepts entries such as "0x1" or "010" as well as decimal ones. A
    // trailing value with no name is dropped by the loop condition.
    if (strtoul(val.c_str(), nullptr, 0) == value) {
      return name;
    }
  }
  return "";
}

int printField(AudioType* t, Param* param, const std::string& fieldName, Output io) {
  FieldInfo* field = paramInfoGetFieldInfoByName(param->paramInfo, fieldName.c_str());
  if (field == nullptr) {
    fprintf(io.err, "paramvault: unknown field \"%s\" of %s parameter %s\n", fieldName.c_str(), t->name,
            param->name);
    return 1;
  }
  unsigned value = 0;
  // A zero return means the read failed. The message gives the element index and bit range so the
  // field can be located.
  if (paramGetFieldVal(param, field, &value) == 0) {
    fprintf(io.err, "paramvault: cannot read field %s of %s (element %zu, bits %d..%d)\n", field->name,
            param->name, field->arrayIndex, field->startBit, field->endBit);
    return 1;
  }
  std::string name = checkName(field, value);
  // With the list "0,off,1,on", value 1 prints "1 (on)" and value 2 prints "2". The temporary
  // string lives until fprintf returns.
  fprintf(io.out, "%u%s\n", value, name.empty() ? "" : (" (" + name + ")").c_str());
  return 0;
}

const char* matchText(Match m) {
  switch (m) {
    case Match::Exact:
      return "exact";
    case Match::Widened:
      return "widened (no entry for the whole path; categories dropped)";
    case Match::Default:
      return "default (the entry with the empty path; nothing narrower matched)";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

}  // namespace

int cmdGet(const Vault& vault, const std::string& typeName, const std::string& path, const std::string& paramName,
           const std::string& field, Output io) {
  AudioType* t = vault.audioType(typeName, io.err);
  if (t == nullptr) {
    return 1;
  }
  // The lock is held until return, covering resolution and every read of the parameter.
  ReadLock lock(t);
  // The parameter name is checked against the type first. An unknown name is then reported as
  // unknown, not as a value missing from the unit.
  if (audioTypeGetParamInfoByName(t, paramName.c_str()) == nullptr) {
    fprintf(io.err, "paramvault: unknown parameter \"%s\" of %s\n", paramName.c_str(), t->name);
    return 1;
  }
  Resolution r;
  if (!resolve(t, path, &r, io.err)) {
    return 1;
  }
  Param* param = paramUnitGetParamByName(r.unit, paramName.c_str());
  // The type can declare the parameter while the resolved unit holds no value for it.
  if (param == nullptr) {
    fprintf(io.err, "paramvault: unit %d of %s has no value for %s\n", r.unit->paramId, t->name,
            paramName.c_str());
    return 1;
  }
  if (!field.empty()) {
    return printField(t, param, field, io);
  }
  // The text is heap-allocated and freed here. A null result prints an empty line.
  char* text = paramNewDataStr(param);
  fprintf(io.out, "%s\n", text ? text : "");
  free(text);
  return 0;
}

int cmdExplain(const Vault& vault, const std::string& typeName, const std::string& path, Output io) {
  AudioType* t = vault.audioType(typeName, io.err);
  if (t == nullptr) {
    return 1;
  }
  ReadLock lock(t);
  Resolution r;
  if (!resolve(t, path, &r, io.err)) {
    return 1;
  }
  fprintf(io.out, "audio type   %s\n", t->name);
  fprintf(io.out, "path         \"%s\"\n", path.c_str());
  fprintf(io.out, "normalised   \"%s\"\n", r.normalised.c_str());
  fprintf(io.out, "match        %s\n", matchText(r.match));
  fprintf(io.out, "tree entry   \"%s\"\n", r.entry->categoryPath);
  // refCount counts the tree entries sharing this unit: 1 prints "entry", any other count prints
  // "entries".
  fprintf(io.out, "unit id      %d (named by %d tree entr%s)\n", r.unit->paramId, r.unit->refCount,
          r.unit->refCount == 1 ? "y" : "ies");
  return 0;
}

}  // namespace pvtool
