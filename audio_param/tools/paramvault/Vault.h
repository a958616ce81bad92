// paramvault tool: the database the commands read, loaded from directories or
// from the handset, and the audio type lookup every command starts with.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <paramvault/ParamVault.h>

namespace pvtool {

class Vault {
 public:
  // No directories: the handset's set, loaded as the audio service does (the
  // process instance). Otherwise those directories only, without a custom one.
  explicit Vault(const std::vector<std::string>& dirs);
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;
  ~Vault();

  AppHandle* handle() const { return handle_; }
  // Loaded from --dir directories rather than the handset.
  bool ownDirs() const { return handle_ == &own_; }
  // The audio type, or null after writing a one-line message to err.
  AudioType* audioType(const std::string& name, FILE* err) const;

 private:
  AppHandle own_{};
  AppHandle* handle_ = nullptr;
  std::vector<std::string> dirs_;
  std::vector<const char*> dirList_;
};

// Whether every --dir folder exists as a directory; else the first problem
// as one line ("--dir X: no such directory").
bool dirsExist(const std::vector<std::string>& dirs, std::string* problem);

}  // namespace pvtool
