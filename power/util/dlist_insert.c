/* Sorted insertion into an intrusive list by bisection. */
#include "power/putil.h"

/* Moves `node` from position `from` to position `to`. */
static MI_DlNode* walk_to(MI_DlNode* node, uint32_t from, uint32_t to) {
  for (; from < to; ++from) node = node->next;
  for (; from > to; --from) node = node->prev;
  return node;
}

/* The list is ordered so that a node whose key compares positive against
 * another's comes first. The head compares negative and the tail
 * non-negative against the new key, so the place lies between them: bisect
 * on positions, keeping `lo` negative and `hi` non-negative. */
uint32_t MI_DlInsert(MI_Dl* list, void* node, MI_KeyOf keyof, MI_Compare compare) {
  if (!list || !node || !keyof || !compare || list->count >= MI_DL_FULL) return MI_FAIL;
  if (!list->head) return MI_DlPushTail(list, node);
  const void* key = keyof(node);
  if (compare(key, keyof(list->head)) >= 0) return MI_DlPushHead(list, node);
  if (list->count == 1 || compare(key, keyof(list->tail)) < 0) return MI_DlPushTail(list, node);

  uint32_t lo = 0, hi = list->count - 1, at = 0;
  MI_DlNode* cur = list->head;
  MI_DlNode* lo_node = cur;
  while (hi - lo > 1) {
    uint32_t mid = lo + (hi - lo) / 2;
    cur = walk_to(cur, at, mid);
    at = mid;
    int r = compare(key, keyof(cur));
    if (r == 0) return MI_DlInsertAfter(list, cur, node);
    if (r < 0) {
      lo = mid;
      lo_node = cur;
    } else {
      hi = mid;
    }
  }
  return MI_DlInsertAfter(list, lo_node, node);
}
