// The widening search shared by the parameter tree and the feature category
// paths: the entries of ever fewer tokens of a path.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace pv {

// The tokens of a comma-separated path (empty pieces skipped), at most
// maxTokens of them: a path holds one token per category type, and a longer
// one keeps its first ones. The tokens point into the holder's copy.
class PathTokens {
 public:
  PathTokens(const char* path, size_t maxTokens) : copy_(strdup(path)) {
    char* save = nullptr;
    for (char* t = strtok_r(copy_, ",", &save); t != nullptr && tokens_.size() < maxTokens;
         t = strtok_r(nullptr, ",", &save)) {
      tokens_.push_back(t);
    }
  }
  ~PathTokens() { free(copy_); }
  PathTokens(const PathTokens&) = delete;
  PathTokens& operator=(const PathTokens&) = delete;

  char** data() { return tokens_.data(); }
  int count() const { return (int)tokens_.size(); }

 private:
  char* copy_;
  std::vector<char*> tokens_;
};

// Tries every choice of `pick` of the n token positions, keeping the tokens
// in their order, in lexicographic order of the position lists (0..pick-1
// first, n-pick..n-1 last), and returns the first entry find(indexes, pick)
// answers, or null.
template <typename Entry, typename Find>
Entry* searchTokenSubsets(int tokenCount, int pick, Find find) {
  if (tokenCount < pick || pick < 1) return nullptr;
  std::vector<int> indexes((size_t)pick);
  for (int i = 0; i < pick; i++) indexes[(size_t)i] = i;
  for (;;) {
    Entry* entry = find(indexes.data(), pick);
    if (entry != nullptr) return entry;
    int i = pick - 1;
    while (i >= 0 && indexes[(size_t)i] == tokenCount - pick + i) i--;
    if (i < 0) return nullptr;
    indexes[(size_t)i]++;
    for (int j = i + 1; j < pick; j++) indexes[(size_t)j] = indexes[(size_t)j - 1] + 1;
  }
}

// The chosen tokens joined with ",".
inline std::string joinTokens(char** tokens, const int* indexes, int count) {
  std::string path;
  for (int i = 0; i < count; i++) {
    if (i > 0) path += ',';
    path += tokens[indexes[i]];
  }
  return path;
}

}  // namespace pv
