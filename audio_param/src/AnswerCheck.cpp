// A data file that parses can still be unusable: a tree entry naming a unit
// that is not there, a unit without parameters, a unit skipped for a bad id.
// Such a file would leave paths that had an answer without one; the reload
// keeps the data in force instead.
#include "AnswerCheck.h"

#include <string>
#include <vector>

#include "Log.h"

namespace {

ParamUnit* answer(AudioType* type, const char* path) {
  ParamTree* entry = searchParamTree(type, path);
  if (entry == nullptr) return nullptr;
  ParamUnit* unit = nullptr;
  HASH_FIND_INT(type->paramUnitHash, &entry->paramId, unit);
  return unit;
}

void addPaths(ParamTree* tree, std::vector<std::string>* paths) {
  for (ParamTree* entry = tree; entry != nullptr; entry = static_cast<ParamTree*>(entry->hh.next)) {
    paths->push_back(entry->categoryPath);
  }
}

}  // namespace

bool pvAnswersAsBefore(AudioType* audioType, ParamUnit* oldUnits, ParamTree* oldTree) {
  ParamUnit* newUnits = audioType->paramUnitHash;
  ParamTree* newTree = audioType->paramTreeHash;
  std::vector<std::string> paths{""};
  addPaths(oldTree, &paths);
  addPaths(newTree, &paths);
  bool usable = true;
  for (const std::string& path : paths) {
    audioType->paramUnitHash = oldUnits;
    audioType->paramTreeHash = oldTree;
    const bool answered = answer(audioType, path.c_str()) != nullptr;
    audioType->paramUnitHash = newUnits;
    audioType->paramTreeHash = newTree;
    if (!answered) continue;
    ParamUnit* now = answer(audioType, path.c_str());
    if (now == nullptr || now->paramHash == nullptr) {
      ERR_LOG("%s(), %s AudioType: path \"%s\" would have %s\n", "appHandleReloadAudioType", audioType->name,
              path.c_str(), now == nullptr ? "no unit" : "an empty unit");
      usable = false;
      break;
    }
  }
  return usable;
}
