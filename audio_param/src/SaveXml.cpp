// Saving an audio type's data file: the tree and the units as they are, or
// one tree entry and one unit for every combination of categories. The file
// is written beside its final name and renamed over it, so a save that fails
// (a full disk, say) leaves the previous file whole, and saves from several
// processes at once each leave a whole file.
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

#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>

#include "Log.h"
#include "SavedFiles.h"
#include "SearchDirs.h"
#include "kv/path.h"
#include "kv/unique_fd.h"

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

// The type's lock file in the save folder, held exclusively (across
// processes) while a save writes and renames. Its name, like the temporary
// files', does not hold the data files' suffix: the watcher ignores it.
kv::UniqueFd lockTypeFile(const char* saveDir, const char* typeName) {
  const std::string path = std::string(saveDir) + "/." + typeName + "_AudioParam.lock";
  kv::UniqueFd fd(kv_open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0660));
  while (fd.valid() && flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fd.reset();
  }
  return fd;
}

// A new temporary file beside the data file, unique to this save.
kv::UniqueFd createTemporary(const char* saveDir, const char* typeName, std::string* tmp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; attempt++) {
    *tmp = std::string(saveDir) + "/." + typeName + "_AudioParam." + std::to_string(getpid()) + "." +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
    kv::UniqueFd fd(kv_open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return kv::UniqueFd();
}

// Makes a rename in `dir` survive a power loss. A folder that cannot be
// synced (EINVAL: not supported there) is taken as synced.
bool syncDirectory(const char* dir) {
  kv::UniqueFd fd(kv_open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && (fsync(fd.get()) == 0 || errno == EINVAL);
}

// Writes `doc` to `path` through a temporary file of its own in the same
// folder, synced and renamed over it, and syncs the folder. The type's lock
// file orders concurrent saves, in this process or another. The temporary
// name does not end in the data files' suffix, so a watcher of the folder
// reacts only to the rename.
bool saveDocument(AudioType* type, xmlDoc* doc, const char* saveDir, const char* typeName, const char* path) {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
  if (text == nullptr) return false;
  const unsigned long long hash = pvContentHash(text, static_cast<size_t>(size));
  kv::UniqueFd lock = lockTypeFile(saveDir, typeName);
  std::string tmp;
  kv::UniqueFd fd = lock.valid() ? createTemporary(saveDir, typeName, &tmp) : kv::UniqueFd();
  struct stat st = {};
  bool ok = fd.valid() && writeAll(fd.get(), text, size) && fsync(fd.get()) == 0 && fstat(fd.get(), &st) == 0;
  if (ok) {
    // Known before it comes into place: the watcher may see the rename at once.
    pvRememberSavedFile(type, st, hash);
    ok = kv_rename(tmp.c_str(), path) == 0;
  }
  const int error = errno;
  xmlFree(text);
  fd.reset();  // synced above: closing cannot lose what was written
  if (!ok) {
    if (!tmp.empty()) kv_unlink(tmp.c_str());
    ERR_LOG("%s(), Cannot save %s (%s); the previous file is kept\n", "audioTypeSaveAudioParamXml", path,
            strerror(error));
    return false;
  }
  if (!syncDirectory(saveDir)) {
    // In place, but a power loss may still undo the rename: not reported as saved.
    ERR_LOG("%s(), %s is in place but %s cannot be synced (%s)\n", "audioTypeSaveAudioParamXml", path, saveDir,
            strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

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
  }
  audioTypeUnlock(audioType);
  xmlFreeDoc(doc);
  return result;
}

}  // extern "C"
