// Caller records and key functions shared by the utility tests.
#ifndef KV_POWER_UTIL_TEST_NODES_H
#define KV_POWER_UTIL_TEST_NODES_H

#include <vector>

#include "power/putil.h"

struct Item {
  MI_DlNode link;
  int key;
  int id;  // insertion order, to check stability
};

inline const void* ItemKey(const void* node) { return &static_cast<const Item*>(node)->key; }

// Negative when a < b: MI_DlSort puts smaller keys first, MI_DlInsert larger.
inline int Ascending(const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Keys from head to tail, checking the prev links and the count on the way.
inline std::vector<int> Keys(const MI_Dl& list) {
  std::vector<int> keys;
  const MI_DlNode* prev = nullptr;
  for (const MI_DlNode* n = list.head; n; n = n->next) {
    if (n->prev != prev) return {-999};
    keys.push_back(reinterpret_cast<const Item*>(n)->key);
    prev = n;
  }
  if (list.tail != prev || keys.size() != list.count) return {-998};
  return keys;
}

#endif
