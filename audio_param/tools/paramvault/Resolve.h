// paramvault tool: checks a category path against an audio type and resolves
// it through the library's query, keeping what the query did along the way.
#pragma once

#include <cstdio>
#include <string>

#include <paramvault/ParamVault.h>

namespace pvtool {

enum class Match { Exact, Widened, Default };

struct Resolution {
  std::string normalised;       // the path as the tree is keyed
  ParamTree* entry = nullptr;   // the tree entry that answered
  Match match = Match::Exact;
  ParamUnit* unit = nullptr;    // the unit the library's query returns
};

// Holds an audio type's read lock while the commands read its tables.
class ReadLock {
 public:
  explicit ReadLock(AudioType* t) : t_(t) { audioTypeReadLock(t_, "paramvault"); }
  ~ReadLock() { audioTypeUnlock(t_); }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  AudioType* t_;
};

// The text of the first problem of path (odd pieces, an unknown category
// type or category), or the empty text when every pair names real ones.
std::string checkCategoryPath(AudioType* t, const std::string& path);

// Fills out and returns true, or writes a one-line message to err and
// returns false when the path is invalid or no tree entry answers it.
bool resolve(AudioType* t, const std::string& path, Resolution* out, FILE* err);

}  // namespace pvtool
