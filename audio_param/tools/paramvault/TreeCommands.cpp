// paramvault features and paramvault tree.
#include <string>

#include "Commands.h"
#include "Resolve.h"

namespace pvtool {

namespace {

// "AudioType.param.field", or "-" for none.
std::string fieldName(const FieldInfo* f) {
  // Absent fields print as "-".
  if (f == nullptr) return "-";
  const ParamInfo* p = f->paramInfo;
  // A missing ParamInfo prints "?.?.name". A ParamInfo without an audio type prints
  // "?.param.name".
  return std::string(p && p->audioType ? p->audioType->name : "?") + "." + (p ? p->name : "?") + "." + f->name;
}

std::string optionText(AppHandle* h, const Feature* f) {
  if (f->featureOption == nullptr) return "";
  std::string option = f->featureOption;
  // A leading '!' negates the option. "!X" is queried as X and shown as true exactly when X is
  // off, since on != negated.
  bool negated = !option.empty() && option[0] == '!';
  bool on = appHandleIsFeatureOptionEnabled(h, negated ? option.c_str() + 1 : option.c_str()) != 0;
  return "  option " + option + (on != negated ? " (true)" : " (false)");
}

void printFeature(FILE* out, AppHandle* h, Feature* f) {
  fprintf(out, "  feature %s%s  switch %s\n", f->name, optionText(h, f).c_str(), fieldName(f->switchFieldInfo).c_str());
  // The fields and category paths are uthash tables, walked through hh.next.
  for (FeatureField* ff = f->featureFieldHash; ff != nullptr; ff = static_cast<FeatureField*>(ff->hh.next)) {
    fprintf(out, "    field    %s\n", fieldName(ff->fieldInfo).c_str());
  }
  for (CategoryPath* p = f->categoryPathHash; p != nullptr; p = static_cast<CategoryPath*>(p->hh.next)) {
    // The empty path marks a feature that applies everywhere. Paths failing categoryPathValidation
    // are flagged but still listed.
    fprintf(out, "    applies  \"%s\"%s%s\n", p->path, p->path[0] == '\0' ? " (everywhere)" : "",
            categoryPathValidation(p) ? "" : " (not a list of category groups)");
  }
}

// The feature of a type's tree view, or null after a one-line message.
Feature* findFeature(AudioType* t, const std::string& root, const std::string& feature, FILE* err) {
  // A type without a tree view has no roots, so it is refused before audioTypeGetTreeRoot is
  // called.
  TreeRoot* r = t->paramTreeView ? audioTypeGetTreeRoot(t, root.c_str()) : nullptr;
  if (r == nullptr) {
    fprintf(err, "paramvault: %s has no tree root \"%s\" (see paramvault tree %s)\n", t->name, root.c_str(), t->name);
    return nullptr;
  }
  Feature* f = treeRootGetFeatureByName(r, feature.c_str());
  // Both failures return null after writing one line to err.
  if (f == nullptr) {
    fprintf(err, "paramvault: tree root %s of %s has no feature \"%s\"\n", root.c_str(), t->name, feature.c_str());
  }
  return f;
}

}  // namespace

int cmdFeatures(const Vault& vault, Output io) {
  AppHandle* h = vault.handle();
  size_t n = appHandleGetNumOfFeatureOption(h);
  fprintf(io.out, "%zu feature options (enabled when the value is exactly \"yes\")\n", n);
  for (size_t i = 0; i < n; i++) {
    FeatureOption* o = appHandleGetFeatureOptionByIndex(h, i);
    // The value pointers are compared, not the strings. When the lookup by name yields another
    // entry's pointer, that entry has taken over the name, and this one is marked overridden.
    fprintf(io.out, "%-32s %-8s %s\n", o->name, ("\"" + std::string(o->value) + "\"").c_str(),
            // a repeated name answers with its last value
            appHandleGetFeatureOptionValue(h, o->name) == o->value
                ? (appHandleIsFeatureOptionEnabled(h, o->name) ? "on" : "off")
                : "(overridden by a later entry)");
  }
  return 0;
}

int cmdTree(const Vault& vault, const std::string& type, Output io) {
  AudioType* t = vault.audioType(type, io.err);
  if (t == nullptr) return 1;
  ReadLock lock(t);
  ParamTreeView* view = t->paramTreeView;
  // The message names the file the type would need, its name followed by
  // PARAM_TREE_VIEW_XML_POSFIX.
  if (view == nullptr) {
    fprintf(io.err, "paramvault: %s has no tree view (no %s%s in its directories)\n", t->name, t->name,
            PARAM_TREE_VIEW_XML_POSFIX);
    return 1;
  }
  // HASH_COUNT counts the roots in the view's hash.
  fprintf(io.out, "%s: tree view %d.%d, %u root(s)\n", t->name, view->verMaj, view->verMin,
          HASH_COUNT(view->treeRootHash));
  for (TreeRoot* r = view->treeRootHash; r != nullptr; r = static_cast<TreeRoot*>(r->hh.next)) {
    fprintf(io.out, "root %s  sheet switch %s\n", r->name, fieldName(r->switchFieldInfo).c_str());
    for (Feature* f = r->featureHash; f != nullptr; f = static_cast<Feature*>(f->hh.next)) {
      printFeature(io.out, vault.handle(), f);
    }
  }
  return 0;
}

int cmdApplies(const Vault& vault, const std::string& type, const std::string& root, const std::string& feature,
               const std::string& path, Output io) {
  AudioType* t = vault.audioType(type, io.err);
  if (t == nullptr) return 1;
  ReadLock lock(t);
  Feature* f = findFeature(t, root, feature, io.err);
  if (f == nullptr) return 1;
  // Invalid paths are rejected before normalisation, with the same message resolve gives.
  std::string problem = checkCategoryPath(t, path);
  if (!problem.empty()) {
    fprintf(io.err, "paramvault: %s\n", problem.c_str());
    return 1;
  }
  // The group form of the path is printed and used to find the feature's listed entry.
  UT_string* groups = utilNormalizeCategoryGroupPathForAudioType(path.c_str(), t);
  fprintf(io.out, "group path   \"%s\"\n", groups ? utstring_body(groups) : "");
  // The library decides support from the raw path. The listed entry is looked up separately, only
  // to show which entry matched, and prints as "" if that lookup misses.
  bool applies = featureIsCategoryPathSupport(f, path.c_str()) != 0;
  CategoryPath* by = applies && groups ? searchFeatureCategoryPath(f, utstring_body(groups)) : nullptr;
  // Freed only after both the print and the search have used its body.
  if (groups) utstring_free(groups);
  if (applies) {
    fprintf(io.out, "applies      yes (listed \"%s\")\n", by ? by->path : "");
  } else {
    fprintf(io.out, "applies      no\n");
  }
  // Returns 0 whether or not the feature applies; the answer is in the output.
  return 0;
}

}  // namespace pvtool
