/* Stable bottom-up merge sort of an intrusive list. */
#include "power/putil.h"

/* Merges runs of `width` nodes pairwise along the `next` chain starting at
 * `head`; returns the new chain and the number of merges made. */
static MI_DlNode* merge_pass(MI_DlNode* head, uint64_t width, MI_KeyOf keyof, MI_Compare compare,
                             uint32_t* merges) {
  MI_DlNode* out = NULL;
  MI_DlNode** end = &out;
  MI_DlNode* p = head;
  *merges = 0;
  while (p) {
    ++*merges;
    MI_DlNode* q = p;
    uint64_t psize = 0;
    while (psize < width && q) {
      ++psize;
      q = q->next;
    }
    uint64_t qsize = width;
    while (psize > 0 || (qsize > 0 && q)) {
      MI_DlNode* take;
      /* Equal keys take the left node first, which keeps the sort stable. */
      if (psize > 0 && (qsize == 0 || !q || compare(keyof(p), keyof(q)) <= 0)) {
        take = p;
        p = p->next;
        --psize;
      } else {
        take = q;
        q = q->next;
        --qsize;
      }
      *end = take;
      end = &take->next;
    }
    p = q;
  }
  *end = NULL;
  return out;
}

uint32_t MI_DlSort(MI_Dl* list, MI_KeyOf keyof, MI_Compare compare) {
  if (!list || !keyof || !compare) return MI_FAIL;
  if (list->count < 2) return list->count;
  MI_DlNode* head = list->head;
  uint32_t merges;
  for (uint64_t width = 1;; width *= 2) {
    head = merge_pass(head, width, keyof, compare, &merges);
    if (merges <= 1) break;
  }
  MI_DlNode* prev = NULL;
  for (MI_DlNode* p = head; p; p = p->next) {
    p->prev = prev;
    prev = p;
  }
  list->head = head;
  list->tail = prev;
  return list->count;
}
