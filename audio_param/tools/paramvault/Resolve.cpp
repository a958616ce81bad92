/*
 * Checks a category path against an audio type's category types and categories, then resolves it
 * through the library's normalisation and tree search. The result records the normalised key, the
 * tree entry that answered, how that entry relates to the key, and the unit. cmdApplies calls
 * checkCategoryPath on its own, and resolve calls it first. Every caller shown holds the type's
 * ReadLock around these calls.
 */
#include "Resolve.h"

#include <sstream>
#include <vector>

namespace pvtool {

namespace {

std::vector<std::string> splitPieces(const std::string& path) {
  std::vector<std::string> pieces;
  std::stringstream in(path);
  std::string piece;
  // Empty pieces are skipped, so "Band,,NB" gives Band and NB, and a trailing comma adds nothing.
  while (std::getline(in, piece, ',')) {
    if (!piece.empty()) {  // as the library does: ",," is one separator
      pieces.push_back(piece);
    }
  }
  return pieces;
}

bool isCategoryOf(CategoryType* type, const std::string& name) {
  return categoryTypeGetCategoryByName(type, name.c_str()) != nullptr ||
         categoryTypeGetCategoryByAlias(type, name.c_str()) != nullptr;
}

}  // namespace

std::string checkCategoryPath(AudioType* t, const std::string& path) {
  std::vector<std::string> pieces = splitPieces(path);
  // An odd count such as "Band,NB,Profile" cannot be split into type and category pairs.
  if (pieces.size() % 2 != 0) {
    return "category path \"" + path + "\" is not a list of category type,category pairs";
  }
  for (size_t i = 0; i < pieces.size(); i += 2) {
    CategoryType* type = audioTypeGetCategoryTypeByName(t, pieces[i].c_str());
    if (type == nullptr) {
      return "unknown category type \"" + pieces[i] + "\" in \"" + path + "\" (see paramvault categories " +
             t->name + ")";
    }
    // A category is accepted by its name or by its alias.
    if (!isCategoryOf(type, pieces[i + 1])) {
      return "unknown category \"" + pieces[i + 1] + "\" of " + pieces[i] + " in \"" + path +
             "\" (see paramvault categories " + t->name + ")";
    }
  }
  return "";
}

bool resolve(AudioType* t, const std::string& path, Resolution* out, FILE* err) {
  std::string problem = checkCategoryPath(t, path);
  if (!problem.empty()) {
    fprintf(err, "paramvault: %s\n", problem.c_str());
    return false;
  }
  UT_string* normalised = utilNormalizeCategoryPathForAudioType(path.c_str(), t);
  // A null result from normalisation becomes the empty key, and the tree search then runs on "".
  out->normalised = normalised ? utstring_body(normalised) : "";
  if (normalised != nullptr) {
    utstring_free(normalised);
  }
  out->entry = searchParamTree(t, out->normalised.c_str());
  if (out->entry == nullptr) {
    fprintf(err, "paramvault: no tree entry of %s answers \"%s\" (normalised \"%s\")\n", t->name,
            path.c_str(), out->normalised.c_str());
    return false;
  }
  const std::string key = out->entry->categoryPath;
  // If "Band,NB,Profile,Normal" is answered by the entry "Band,NB", the match is Widened. If it is
  // answered by "", the match is Default. Only an identical key is Exact.
  out->match = key == out->normalised ? Match::Exact : key.empty() ? Match::Default : Match::Widened;
  // The unit comes from the library's own query on the raw path, not from entry->paramId. The
  // Resolution therefore reports what users of that query receive. On failure, the message cites
  // the entry's id.
  out->unit = audioTypeGetParamUnit(t, path.c_str());
  if (out->unit == nullptr) {
    fprintf(err, "paramvault: tree entry \"%s\" of %s names unit %d, which does not exist\n", key.c_str(),
            t->name, out->entry->paramId);
    return false;
  }
  return true;
}

}  // namespace pvtool
