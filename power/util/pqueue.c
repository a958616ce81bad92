/* Priority queue: a list of priority groups, each group a chain of nodes in
 * arrival order. Smaller priority values leave first. */
#include "power/putil.h"

void MI_PQInit(MI_PQ* queue, MI_Prio prio) {
  if (!queue || !prio) return;
  queue->head = queue->tail = NULL;
  queue->count = 0;
  queue->prio = prio;
}

uint32_t MI_PQPushTail(MI_PQ* queue, void* node) {
  if (!queue || !queue->prio || !node || queue->count >= MI_DL_FULL) return MI_FAIL;
  MI_PQNode* n = node;
  int p = queue->prio(n);
  n->sameNext = NULL;
  MI_PQNode* g = queue->head;
  while (g) {
    int gp = queue->prio(g);
    if (gp == p) {
      /* Joins the end of its group. */
      n->next = n->prev = n->sameTail = NULL;
      g->sameTail->sameNext = n;
      g->sameTail = n;
      return ++queue->count;
    }
    if (gp > p) break;
    g = g->next;
  }
  /* Starts a new group before `g`, or at the tail. */
  n->sameTail = n;
  n->next = g;
  n->prev = g ? g->prev : queue->tail;
  if (n->prev)
    n->prev->next = n;
  else
    queue->head = n;
  if (g)
    g->prev = n;
  else
    queue->tail = n;
  return ++queue->count;
}

void* MI_PQPopHead(MI_PQ* queue) {
  if (!queue || !queue->head) return NULL;
  MI_PQNode* first = queue->head;
  MI_PQNode* heir = first->sameNext;
  if (heir) {
    /* The group's next node takes the first node's place. */
    heir->sameTail = first->sameTail;
    heir->next = first->next;
    heir->prev = NULL;
    if (heir->next)
      heir->next->prev = heir;
    else
      queue->tail = heir;
    queue->head = heir;
  } else {
    queue->head = first->next;
    if (queue->head)
      queue->head->prev = NULL;
    else
      queue->tail = NULL;
  }
  --queue->count;
  first->next = first->prev = first->sameNext = first->sameTail = NULL;
  return first;
}

uint32_t MI_PQCount(const MI_PQ* queue) { return queue ? queue->count : MI_FAIL; }
