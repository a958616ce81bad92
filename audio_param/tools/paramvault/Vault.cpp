/*
 * Opens the parameter database either as the process-wide instance or as a handle owned here and
 * parsed from the given directories. It also looks audio types up by name, writing one line on
 * failure. dirList_ holds pointers into dirs_ and is given to appHandleParseXml as a
 * null-terminated array.
 */
#include "Vault.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pvtool {

Vault::Vault(const std::vector<std::string>& dirs) {
  if (dirs.empty()) {
    handle_ = appHandleGetInstance();
    return;
  }
  for (const std::string& d : dirs) {
    // If realpath fails, the typed text is kept. A trailing slash is added, so "conf" becomes
    // "/abs/conf/".
    char* real = realpath(d.c_str(), nullptr);
    std::string dir = real ? real : d;
    free(real);
    if (dir.empty() || dir.back() != '/') {
      dir += '/';
    }
    dirs_.push_back(dir);
  }
  // The pointers are taken only after dirs_ stops growing, because a reallocation would invalidate
  // their c_str storage.
  for (const std::string& d : dirs_) {
    dirList_.push_back(d.c_str());
  }
  dirList_.push_back(nullptr);
  appHandleInit(&own_);
  appHandleParseXml(&own_, dirList_.data(), nullptr);
  handle_ = &own_;
}

Vault::~Vault() { appHandleUninit(handle_); }

bool dirsExist(const std::vector<std::string>& dirs, std::string* problem) {
  for (const std::string& d : dirs) {
    struct stat st;
    if (stat(d.c_str(), &st) != 0) {
      *problem = "--dir " + d + ": " + (errno == ENOENT ? "no such directory" : strerror(errno));
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      *problem = "--dir " + d + ": not a directory";
      return false;
    }
  }
  return true;
}

AudioType* Vault::audioType(const std::string& name, FILE* err) const {
  AudioType* t = appHandleGetAudioTypeByName(handle_, name.c_str());
  if (t == nullptr) {
    fprintf(err, "paramvault: unknown audio type \"%s\" (see paramvault list)\n", name.c_str());
  }
  return t;
}

}  // namespace pvtool
