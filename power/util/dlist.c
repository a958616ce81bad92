/* Intrusive doubly linked list: linking, unlinking and navigation. */
#include "power/putil.h"

/* Pushes and inserts refuse a list whose count has reached MI_DL_FULL, so the increment in
   link_between never carries the count past that limit. */
static int full(const MI_Dl* list) { return list->count >= MI_DL_FULL; }

/* Links `node` between `before` and `after`, either of which may be null
 * (the list's head or tail end). */
static uint32_t link_between(MI_Dl* list, MI_DlNode* before, MI_DlNode* node, MI_DlNode* after) {
  /* The node's own links are set first, then each neighbour or list end is pointed at it; the
     count after linking is what every push and insert returns. */
  node->prev = before;
  node->next = after;
  if (before)
    before->next = node;
  else
    list->head = node;
  if (after)
    after->prev = node;
  else
    list->tail = node;
  return ++list->count;
}

/* Only the list's own fields are reset; any nodes still linked keep their old links. */
uint32_t MI_DlInit(MI_Dl* list) {
  if (!list) return MI_FAIL;
  list->head = list->tail = NULL;
  list->count = 0;
  return 0;
}

/* On an empty list the tail is null, so link_between also makes the node the head. */
uint32_t MI_DlPushTail(MI_Dl* list, void* node) {
  if (!list || !node || full(list)) return MI_FAIL;
  return link_between(list, list->tail, node, NULL);
}

uint32_t MI_DlPushHead(MI_Dl* list, void* node) {
  if (!list || !node || full(list)) return MI_FAIL;
  return link_between(list, NULL, node, list->head);
}

/* On an empty list ref is ignored and node becomes the only element; a null ref inserts at the
   head; otherwise ref is taken to be linked in this list. */
uint32_t MI_DlInsertAfter(MI_Dl* list, void* ref, void* node) {
  if (!list || !node || full(list)) return MI_FAIL;
  if (!list->head) return link_between(list, NULL, node, NULL);
  if (!ref) return link_between(list, NULL, node, list->head);
  MI_DlNode* r = ref;
  return link_between(list, r, node, r->next);
}

/* Mirrors MI_DlInsertAfter, except that a null ref appends at the tail. */
uint32_t MI_DlInsertBefore(MI_Dl* list, void* ref, void* node) {
  if (!list || !node || full(list)) return MI_FAIL;
  if (!list->head) return link_between(list, NULL, node, NULL);
  if (!ref) return link_between(list, list->tail, node, NULL);
  MI_DlNode* r = ref;
  return link_between(list, r->prev, node, r);
}

/* Unlinks through the node's own links, so the node must belong to this list; the count returned
   is 0 after removing the last node, which is not MI_FAIL. */
uint32_t MI_DlDelete(MI_Dl* list, void* node) {
  if (!list || !node || list->count == 0) return MI_FAIL;
  MI_DlNode* n = node;
  if (n->prev)
    n->prev->next = n->next;
  else
    list->head = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    list->tail = n->prev;
  /* Cleared links make a later MI_DlNext or MI_DlPrev on the detached node return null. */
  n->next = n->prev = NULL;
  return --list->count;
}

/* Returns the detached head, or null for a null or empty list. */
void* MI_DlPopHead(MI_Dl* list) {
  if (!list || !list->head) return NULL;
  void* node = list->head;
  MI_DlDelete(list, node);
  return node;
}

void* MI_DlPopTail(MI_Dl* list) {
  if (!list || !list->tail) return NULL;
  void* node = list->tail;
  MI_DlDelete(list, node);
  return node;
}

/* A null list gives MI_FAIL rather than 0. */
uint32_t MI_DlCount(const MI_Dl* list) { return list ? list->count : MI_FAIL; }

/* A list's head and a node's next are both the record's first field, as its
 * tail and a node's prev are the second. */
void* MI_DlFirst(const MI_Dl* list) { return list ? list->head : NULL; }
void* MI_DlNext(const void* node) { return node ? ((const MI_DlNode*)node)->next : NULL; }
void* MI_DlLast(const MI_Dl* list) { return list ? list->tail : NULL; }
void* MI_DlPrev(const void* node) { return node ? ((const MI_DlNode*)node)->prev : NULL; }

/* Positive n steps forward and negative n steps back, ending with null once it runs off an end;
   from the head of a three-node list, n = 2 gives the tail and n = 3 gives null. */
void* MI_DlStep(const void* node, int n) {
  const MI_DlNode* p = node;
  for (; p && n > 0; --n) p = p->next;
  for (; p && n < 0; ++n) p = p->prev;
  return (void*)p;
}

/* Zero-based, and any negative n gives null, because the head has no prev. */
void* MI_DlNth(const MI_Dl* list, int n) { return list ? MI_DlStep(list->head, n) : NULL; }

/* A linear scan from the head; MI_FAIL covers both null arguments and a node not in the list. */
uint32_t MI_DlIndex(const MI_Dl* list, const void* node) {
  if (!list || !node) return MI_FAIL;
  uint32_t i = 0;
  for (const MI_DlNode* p = list->head; p; p = p->next, ++i)
    if (p == node) return i;
  return MI_FAIL;
}

uint32_t MI_DlConcat(MI_Dl* dst, MI_Dl* src) {
  /* A list concatenated onto itself would end up cyclic and then emptied. */
  if (!dst || !src || dst == src) return MI_FAIL;
  /* An empty src leaves both lists untouched and reports dst's count. */
  if (!src->head) return dst->count;
  /* The sum is taken in 64 bits so that two large counts cannot wrap before the comparison. */
  if ((uint64_t)dst->count + src->count > MI_DL_MAX) return MI_FAIL;
  src->head->prev = dst->tail;
  if (dst->tail)
    dst->tail->next = src->head;
  else
    dst->head = src->head;
  dst->tail = src->tail;
  dst->count += src->count;
  /* src is reset so that it no longer names nodes now linked into dst. */
  MI_DlInit(src);
  return dst->count;
}

uint32_t MI_DlWalk(MI_Dl* list, MI_WalkFn fn, void* user) {
  if (!list || !fn) return MI_FAIL;
  uint32_t calls = 0;
  /* The result is the number of callbacks made, which equals the number of nodes reached. */
  for (MI_DlNode* p = list->head; p; ++calls) {
    MI_DlNode* next = p->next; /* read first: fn may unlink or free p */
    fn(p, user);
    p = next;
  }
  return calls;
}

/* Returns the first node from the head whose key compares equal; keyof receives the node itself. */
void* MI_DlFind(const MI_Dl* list, const void* key, MI_KeyOf keyof, MI_Compare compare) {
  if (!list || !key || !keyof || !compare) return NULL;
  for (MI_DlNode* p = list->head; p; p = p->next)
    if (compare(key, keyof(p)) == 0) return p;
  return NULL;
}
