// Saving an audio type's data file: the tree and the units as they are, or
// one tree entry and one unit for every combination of categories. The file
// is written beside its final name and renamed over it, so a save that fails
// (a full disk, say) leaves the previous file whole.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libxml/tree.h>
#include <paramvault/Category.h>
#include <paramvault/ParamUnit.h>

#include <string>

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

#include "Log.h"
#include "SavedFiles.h"
#include "SearchDirs.h"
#include "kv/path.h"

namespace {

// Adds the unit's values as Param children of `unitNode`.
void addValues(xmlNode* unitNode, ParamUnit* unit, int hexMode) {
  for (Param* param = unit->paramHash; param != nullptr; param = static_cast<Param*>(param->hh.next)) {
    xmlNode* p = xmlNewChild(unitNode, nullptr, BAD_CAST ELEM_PARAM, nullptr);
    xmlNewProp(p, BAD_CAST "name", BAD_CAST param->name);
    char* text = paramNewDataStrWithMode(param, hexMode);
    xmlNewProp(p, BAD_CAST "value", BAD_CAST(text ? text : ""));
    free(text);
  }
}

struct FullTreeWriter {
  AudioType* type;
  xmlNode* tree;
  xmlNode* pool;
  size_t counter = 0;
  int hexMode;
};

void writeCombination(const char* path, const char* fullPath, void* arg) {
  auto* w = static_cast<FullTreeWriter*>(arg);
  char id[32];
  snprintf(id, sizeof id, "%zu", w->counter);
  xmlNode* entry = xmlNewChild(w->tree, nullptr, BAD_CAST ELEM_PARAM, nullptr);
  xmlNewProp(entry, BAD_CAST "path", BAD_CAST path);
  xmlNewProp(entry, BAD_CAST "param_id", BAD_CAST id);
  if (ParamUnit* unit = audioTypeGetParamUnit(w->type, fullPath)) {
    xmlNode* u = xmlNewChild(w->pool, nullptr, BAD_CAST ELEM_PARAM_UNIT, nullptr);
    xmlNewProp(u, BAD_CAST "param_id", BAD_CAST id);
    xmlNewProp(u, BAD_CAST "path_desc", BAD_CAST path);
    addValues(u, unit, w->hexMode);
  }
  w->counter++;
}

bool writeAll(int fd, const xmlChar* data, int size) {
  const xmlChar* p = data;
  size_t left = static_cast<size_t>(size);
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::mutex gSavedLock;
std::map<AudioType*, std::pair<dev_t, ino_t>> gSaved;

// Writes `doc` to `path` through a temporary file in the same folder, synced
// and renamed over it. The temporary name does not end in the data files'
// suffix, so a watcher of the folder reacts only to the rename.
bool saveDocument(AudioType* type, xmlDoc* doc, const char* saveDir, const char* typeName, const char* path) {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
  if (text == nullptr) return false;
  const std::string tmp = std::string(saveDir) + "/." + typeName + "_AudioParam.tmp";
  int fd = kv_open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  struct stat st = {};
  bool ok = fd >= 0 && writeAll(fd, text, size) && fsync(fd) == 0 && fstat(fd, &st) == 0;
  if (fd >= 0 && close(fd) != 0) ok = false;
  xmlFree(text);
  if (ok) pvRememberSavedFile(type, st.st_dev, st.st_ino);
  if (ok && kv_rename(tmp.c_str(), path) == 0) return true;
  kv_unlink(tmp.c_str());
  return false;
}

}  // namespace

void pvRememberSavedFile(AudioType* audioType, dev_t dev, ino_t ino) {
  std::lock_guard<std::mutex> guard(gSavedLock);
  gSaved[audioType] = {dev, ino};
}

bool pvIsSavedFile(AudioType* audioType, const char* path) {
  char resolved[4096];
  struct stat st;
  if (kv_resolve_path(path, resolved, sizeof resolved) == nullptr || stat(resolved, &st) != 0) return false;
  std::lock_guard<std::mutex> guard(gSavedLock);
  auto it = gSaved.find(audioType);
  return it != gSaved.end() && it->second.first == st.st_dev && it->second.second == st.st_ino;
}

void pvForgetSavedFile(AudioType* audioType) {
  std::lock_guard<std::mutex> guard(gSavedLock);
  gSaved.erase(audioType);
}

extern "C" {

int audioTypeSetupAudioParamNode(AudioType* audioType, xmlNode* root) {
  if (audioType == nullptr || root == nullptr) return 0;
  const int hexMode = audioType->appHandle ? audioType->appHandle->saveUnsignedHex : 1;
  xmlNode* tree = xmlNewChild(root, nullptr, BAD_CAST ELEM_PARAM_TREE, nullptr);
  xmlNode* pool = xmlNewChild(root, nullptr, BAD_CAST ELEM_PARAM_UNIT_POOL, nullptr);
  if (audioType->appHandle != nullptr && audioType->appHandle->saveFullTree) {
    FullTreeWriter w{audioType, tree, pool, 0, hexMode};
    writeCombination("", "", &w);
    return retrieveAllCategoryPath(audioType, 0, audioTypeGetNumOfCategoryType(audioType), 0, nullptr, nullptr,
                                   writeCombination, &w);
  }
  char id[32];
  for (ParamTree* entry = audioType->paramTreeHash; entry != nullptr;
       entry = static_cast<ParamTree*>(entry->hh.next)) {
    xmlNode* p = xmlNewChild(tree, nullptr, BAD_CAST ELEM_PARAM, nullptr);
    xmlNewProp(p, BAD_CAST "path", BAD_CAST entry->categoryPath);
    snprintf(id, sizeof id, "%d", entry->paramId);
    xmlNewProp(p, BAD_CAST "param_id", BAD_CAST id);
  }
  for (ParamUnit* unit = audioType->paramUnitHash; unit != nullptr; unit = static_cast<ParamUnit*>(unit->hh.next)) {
    xmlNode* u = xmlNewChild(pool, nullptr, BAD_CAST ELEM_PARAM_UNIT, nullptr);
    snprintf(id, sizeof id, "%d", unit->paramId);
    xmlNewProp(u, BAD_CAST "param_id", BAD_CAST id);
    addValues(u, unit, hexMode);
  }
  return 1;
}

int audioTypeSaveAudioParamXml(AudioType* audioType, const char* saveDir, int clearDirty) {
  INFO_LOG("%s(), audioType = %s, saveDir = %s\n", __FUNCTION__, audioType ? audioType->name : "NULL",
           saveDir ? saveDir : "NULL");
  if (audioType == nullptr) {
    ERR_LOG("%s(), audioType is NULL\n", __FUNCTION__);
    return 0;
  }
  if (saveDir == nullptr) {
    ERR_LOG("%s(), saveDir is NULL\n", __FUNCTION__);
    return 0;
  }
  xmlDoc* doc = xmlNewDoc(BAD_CAST "1.0");
  audioTypeReadLock(audioType, __FUNCTION__);
  xmlNode* root = xmlNewNode(nullptr, BAD_CAST ELEM_AUDIO_PARAM);
  xmlDocSetRootElement(doc, root);
  char version[32];
  snprintf(version, sizeof version, "%d.%d", audioType->audioParamVerMaj, audioType->audioParamVerMin);
  xmlNewProp(root, BAD_CAST "version", BAD_CAST version);
  audioTypeSetupAudioParamNode(audioType, root);

  pvMakeDirs(saveDir);
  char path[4096];
  snprintf(path, sizeof path, "%s/%s_AudioParam.xml", saveDir, audioType->name);
  int result = 0;
  if (saveDocument(audioType, doc, saveDir, audioType->name, path)) {
    if (clearDirty) __atomic_store_n(&audioType->dirty, 0, __ATOMIC_RELAXED);
    result = 1;
  } else {
    ERR_LOG("%s(), Cannot save %s (%s); the previous file is kept\n", __FUNCTION__, path, strerror(errno));
  }
  audioTypeUnlock(audioType);
  xmlFreeDoc(doc);
  return result;
}

}  // extern "C"
