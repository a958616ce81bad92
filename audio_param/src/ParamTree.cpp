// The parameter tree entry record, the tree size and the search for a free unit id.
#include <stdlib.h>
#include <string.h>

#include <paramvault/ParamUnit.h>

#include "Log.h"

extern "C" {

// A null path is stored as an empty string, which is also the key searchParamTree uses for the
// default entry.
ParamTree* paramTreeCreate(int paramId, const char* categoryPath) {
  ParamTree* paramTree = (ParamTree*)calloc(1, sizeof(ParamTree));
  paramTree->categoryPath = strdup(categoryPath ? categoryPath : "");
  paramTree->paramId = paramId;
  return paramTree;
}

void paramTreeRelease(ParamTree* paramTree) {
  if (paramTree == nullptr) return;
  free(paramTree->categoryPath);
  free(paramTree);
}

size_t audioTypeGetNumOfParamTree(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  return HASH_COUNT(audioType->paramTreeHash);
}

// Starts at the unusedParamId cursor and steps up past every id that already has a unit. With
// cursor 5 and units 5 and 6 present, it returns 7 and moves the cursor to 8. The id is not
// reserved, and a null audioType gives 0.
int utilFindUnusedParamId(AudioType* audioType) {
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  int id = audioType->unusedParamId;
  ParamUnit* unit = nullptr;
  for (;;) {
    HASH_FIND_INT(audioType->paramUnitHash, &id, unit);
    if (unit == nullptr) break;
    id++;
  }
  INFO_LOG("%s(), Unsed param ID found (id = %d)\n", __FUNCTION__, id);
  audioType->unusedParamId = id + 1;
  return id;
}

}  // extern "C"
