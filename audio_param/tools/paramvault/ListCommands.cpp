// paramvault list, params and categories.
#include <algorithm>
#include <cstring>
#include <string>

#include "Commands.h"
#include "Resolve.h"

namespace pvtool {

namespace {

// Walks the category type's whole alias hash through hh.next and joins every alias of this
// category with ", ". For example, aliases "n" and "narrow" give "n, narrow"; none gives "".
std::string aliasesOf(CategoryType* type, Category* category) {
  std::string aliases;
  for (CategoryAlias* a = type->categoryAliasHash; a != nullptr; a = static_cast<CategoryAlias*>(a->hh.next)) {
    if (a->category == category) {
      aliases += (aliases.empty() ? "" : ", ") + std::string(a->alias);
    }
  }
  return aliases;
}

void printCategory(FILE* out, CategoryType* type, Category* c, const char* indent) {
  fprintf(out, "%s%-14s %s", indent, c->name, c->wording);
  std::string aliases = aliasesOf(type, c);
  if (!aliases.empty()) {
    fprintf(out, "  (alias %s)", aliases.c_str());
  }
  fprintf(out, "\n");
}

// Categories print in index order. A group's header line comes just before the category at index 0
// of that group, and group members get a deeper indent under it.
void printCategoryType(FILE* out, CategoryType* type) {
  fprintf(out, "%s  \"%s\"\n", type->name, type->wording);
  for (size_t i = 0; i < categoryTypeGetNumOfAllCategory(type); i++) {
    Category* c = categoryTypeGetAllCategoryByIndex(type, i);
    if (c->parentType != CATEGORY_PARENT_TYPE_GROUP) {
      printCategory(out, type, c, "  ");
      continue;
    }
    auto* group = static_cast<CategoryGroup*>(c->parent);
    if (categoryGroupGetCategoryByIndex(group, 0) == c) {
      fprintf(out, "  group %s  \"%s\"\n", group->name, group->wording);
    }
    printCategory(out, type, c, "    ");
  }
}

// Two passes: the first finds the longest field name for the %-*s padding, the second prints. A
// check list shows only when it is neither null nor empty.
void printFields(FILE* out, ParamInfo* info) {
  int width = 0;
  for (size_t i = 0; i < paramInfoGetNumOfFieldInfo(info); i++) {
    width = std::max(width, static_cast<int>(strlen(paramInfoGetFieldInfoByIndex(info, i)->name)));
  }
  for (size_t i = 0; i < paramInfoGetNumOfFieldInfo(info); i++) {
    FieldInfo* f = paramInfoGetFieldInfoByIndex(info, i);
    const bool listed = f->checkListStr != nullptr && *f->checkListStr != '\0';
    fprintf(out, "  %-*s  element %zu  bits %d..%d%s%s\n", width, f->name, f->arrayIndex, f->startBit, f->endBit,
            listed ? "  " : "", listed ? f->checkListStr : "");
  }
}

}  // namespace

int cmdList(const Vault& vault, Output io) {
  AppHandle* h = vault.handle();
  size_t n = appHandleGetNumOfAudioType(h);
  fprintf(io.out, "%zu audio types from", n);
  // xmlDir is a null-terminated array of directories. A null xmlDir prints none.
  for (int i = 0; h->xmlDir && h->xmlDir[i]; i++) {
    fprintf(io.out, " %s", h->xmlDir[i]);
  }
  fprintf(io.out, "\n%-20s %-14s %-11s %s\n", "audio type", "ParamUnitDesc", "AudioParam", "tab name");
  for (size_t i = 0; i < n; i++) {
    AudioType* t = appHandleGetAudioTypeByIndex(h, i);
    fprintf(io.out, "%-20s %d.%-12d %d.%-9d %s\n", t->name, t->paramUnitDescVerMaj, t->paramUnitDescVerMin,
            t->audioParamVerMaj, t->audioParamVerMin, t->tabName ? t->tabName : "-");
  }
  return 0;
}

int cmdParams(const Vault& vault, const std::string& typeName, Output io) {
  AudioType* t = vault.audioType(typeName, io.err);
  if (t == nullptr) {
    return 1;
  }
  // The type's read lock is held for the whole listing and released on return.
  ReadLock lock(t);
  const size_t n = audioTypeGetNumOfParamInfo(t);
  fprintf(io.out, "%s: %zu parameters (name  type; fields: name  element  bits  check list)\n", t->name, n);
  int width = 0;
  for (size_t i = 0; i < n; i++) {
    width = std::max(width, static_cast<int>(strlen(audioTypeGetParamInfoByIndex(t, i)->name)));
  }
  for (size_t i = 0; i < n; i++) {
    ParamInfo* info = audioTypeGetParamInfoByIndex(t, i);
    fprintf(io.out, "%-*s  %s\n", width, info->name, paramDataTypeToStr(info->dataType));
    printFields(io.out, info);
  }
  return 0;
}

int cmdCategories(const Vault& vault, const std::string& typeName, Output io) {
  AudioType* t = vault.audioType(typeName, io.err);
  if (t == nullptr) {
    return 1;
  }
  // Held while the category types, groups and alias hashes are walked, so the whole listing reads
  // under one lock.
  ReadLock lock(t);
  size_t n = audioTypeGetNumOfCategoryType(t);
  fprintf(io.out, "%s: %zu category types (name  \"wording\"; categories: name wording)\n", t->name, n);
  for (size_t i = 0; i < n; i++) {
    printCategoryType(io.out, audioTypeGetCategoryTypeByIndex(t, i));
  }
  return 0;
}

}  // namespace pvtool
