/* The power library's exported C utilities: intrusive doubly linked lists
 * (MI_Dl*), a chained hash table over caller buckets (MI_H*), a priority
 * queue (MI_PQ*), one-shot timers kept in expiry order (ptimer_*), mutex
 * wrappers (pmutex_*) and memory and monotonic-clock helpers.
 *
 * Nodes are caller records: a list node or timer starts with `next` and
 * `prev` pointers, a hash node with `next`, a queue node with the four links
 * of MI_PQNode. The library touches only those fields. Every function accepts
 * null pointers and then returns its failure value. Nothing is locked:
 * callers serialise access to a structure themselves. */
#ifndef KV_POWER_PUTIL_H
#define KV_POWER_PUTIL_H

#include <stddef.h>
#include <stdint.h>

#include "power/power_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The failure value of the functions returning a count or a position. */
#define MI_FAIL 0xFFFFFFFFu
/* An insertion into a list or queue holding this many nodes or more fails. */
#define MI_DL_FULL 0xFFFFFFFEu
/* The largest count a concatenation may produce. */
#define MI_DL_MAX 0xFFFFFFFDu

/* Node shapes: a caller record begins with these fields. */
typedef struct MI_DlNode {
  struct MI_DlNode* next;
  struct MI_DlNode* prev;
} MI_DlNode;

typedef struct MI_HNode {
  struct MI_HNode* next; /* chains the node in its bucket */
} MI_HNode;

typedef struct MI_PQNode {
  struct MI_PQNode* next;     /* first node of the next priority group */
  struct MI_PQNode* prev;     /* first node of the previous priority group */
  struct MI_PQNode* sameNext; /* next node of the same priority */
  struct MI_PQNode* sameTail; /* in a group's first node: its last node */
} MI_PQNode;

/* key = keyof(node); compare(a, b) is 0 when the keys are equal. */
typedef const void* (*MI_KeyOf)(const void* node);
typedef int (*MI_Compare)(const void* a, const void* b);
typedef int (*MI_Hash)(const void* key);
typedef int (*MI_Prio)(const void* node);
typedef void (*MI_WalkFn)(void* node, void* user);

typedef struct MI_Dl {
  MI_DlNode* head;
  MI_DlNode* tail;
  uint32_t count;
} MI_Dl;

typedef struct MI_H {
  MI_Hash hash;
  MI_Compare compare;
  MI_KeyOf keyof;
  MI_HNode** buckets; /* caller array of `size` chains */
  uint32_t size;
  uint32_t count;
} MI_H;

typedef struct MI_PQ {
  MI_PQNode* head;
  MI_PQNode* tail;
  uint32_t count;
  MI_Prio prio; /* smaller values leave the queue first */
} MI_PQ;

/* A one-shot timer; the manager is an MI_Dl of timers, earliest first. */
typedef struct PTimer {
  struct PTimer* next;
  struct PTimer* prev;
  MI_Dl* manager; /* the manager the timer waits in, or null */
  void* data;     /* the caller's pointer, handed back on expiry */
  uint64_t sec;   /* expiry on the monotonic clock */
  uint64_t usec;
} PTimer;

/* Mutex record from pmutex_create. */
typedef struct PMutex PMutex;

/* Lists. Results are the new count, or MI_FAIL on a null argument or a full
 * list, unless stated. Nodes are records starting like MI_DlNode. */
POWER_EXPORT uint32_t MI_DlInit(MI_Dl* list);
POWER_EXPORT uint32_t MI_DlPushTail(MI_Dl* list, void* node);
POWER_EXPORT uint32_t MI_DlPushHead(MI_Dl* list, void* node);
/* After `ref` (null ref: prepend). */
POWER_EXPORT uint32_t MI_DlInsertAfter(MI_Dl* list, void* ref, void* node);
/* Before `ref` (null ref: append). */
POWER_EXPORT uint32_t MI_DlInsertBefore(MI_Dl* list, void* ref, void* node);
/* Unlinks `node` and clears its links; membership is not verified. MI_FAIL
 * on an empty list. */
POWER_EXPORT uint32_t MI_DlDelete(MI_Dl* list, void* node);
POWER_EXPORT void* MI_DlPopHead(MI_Dl* list);
POWER_EXPORT void* MI_DlPopTail(MI_Dl* list);
POWER_EXPORT uint32_t MI_DlCount(const MI_Dl* list);
POWER_EXPORT void* MI_DlFirst(const MI_Dl* list);
POWER_EXPORT void* MI_DlNext(const void* node);
POWER_EXPORT void* MI_DlLast(const MI_Dl* list);
POWER_EXPORT void* MI_DlPrev(const void* node);
/* n steps forward (n > 0) or backward (n < 0); null past either end. */
POWER_EXPORT void* MI_DlStep(const void* node, int n);
POWER_EXPORT void* MI_DlNth(const MI_Dl* list, int n);
/* 0-based position of `node`, or MI_FAIL. */
POWER_EXPORT uint32_t MI_DlIndex(const MI_Dl* list, const void* node);
/* Moves all of `src` to the end of `dst`; MI_FAIL (nothing moved) when the
 * sum would exceed MI_DL_MAX or `src` is `dst`. */
POWER_EXPORT uint32_t MI_DlConcat(MI_Dl* dst, MI_Dl* src);
/* Calls fn(node, user) from the head; fn may unlink or free the node it is
 * given. Returns the number of calls. */
POWER_EXPORT uint32_t MI_DlWalk(MI_Dl* list, MI_WalkFn fn, void* user);
/* First node with compare(key, keyof(node)) == 0, or null. */
POWER_EXPORT void* MI_DlFind(const MI_Dl* list, const void* key, MI_KeyOf keyof,
                             MI_Compare compare);
/* Sorted insertion: a node whose key compares positive against another's
 * comes before it (compare(k, head) >= 0 prepends). */
POWER_EXPORT uint32_t MI_DlInsert(MI_Dl* list, void* node, MI_KeyOf keyof, MI_Compare compare);
/* Stable merge sort: the left node is taken while compare(left, right) <= 0,
 * so a node whose key compares negative comes first (the opposite sense of
 * MI_DlInsert). */
POWER_EXPORT uint32_t MI_DlSort(MI_Dl* list, MI_KeyOf keyof, MI_Compare compare);

/* Hash table over caller buckets. Nodes are records starting like MI_HNode. */
POWER_EXPORT void MI_HInit(MI_H* table, uint32_t size, MI_Hash hash, MI_Compare compare,
                           MI_KeyOf keyof, MI_HNode** buckets);
/* Pushes `node` at the front of its bucket; MI_FAIL when full, on a null
 * argument or a table without buckets. */
POWER_EXPORT uint32_t MI_HInsert(MI_H* table, void* node);
/* Unlinks `node` from its bucket; returns the new count, or MI_FAIL if the
 * node is not there. */
POWER_EXPORT uint32_t MI_HDelete(MI_H* table, void* node);
POWER_EXPORT void* MI_HFind(const MI_H* table, const void* key);
POWER_EXPORT uint32_t MI_HCount(const MI_H* table);
POWER_EXPORT void* MI_HFirst(const MI_H* table);
POWER_EXPORT void* MI_HNext(const MI_H* table, const void* node);

/* Priority queue, ascending priority, first in first out within one
 * priority. Nodes are records starting like MI_PQNode. */
POWER_EXPORT void MI_PQInit(MI_PQ* queue, MI_Prio prio);
POWER_EXPORT uint32_t MI_PQPushTail(MI_PQ* queue, void* node);
POWER_EXPORT void* MI_PQPopHead(MI_PQ* queue);
POWER_EXPORT uint32_t MI_PQCount(const MI_PQ* queue);

/* Timers: 0 on success, -1 on a null argument unless stated. */
POWER_EXPORT int ptimer_mng_create(MI_Dl** out);
/* -1 while the manager still holds timers. */
POWER_EXPORT int ptimer_mng_delete(MI_Dl* manager);
POWER_EXPORT int ptimer_create(PTimer** out);
/* (Re)starts `timer` in `manager` to expire `ms` milliseconds from now. */
POWER_EXPORT int ptimer_start(MI_Dl* manager, PTimer* timer, uint32_t ms, void* data);
POWER_EXPORT int ptimer_stop(PTimer* timer);
POWER_EXPORT int ptimer_delete(PTimer* timer);
/* 1 with *ms = 0 when no timer waits; else 0 with *ms = milliseconds until
 * the first expiry (0 when due). */
POWER_EXPORT int ptimer_mng_getnextduration(MI_Dl* manager, uint64_t* ms);
/* If the first timer is due: removes it, hands it and its data out and
 * returns 1; else 0. `data`, `sec` and `nsec` (the clock read) are optional;
 * -1 without a manager or a timer output. */
POWER_EXPORT int ptimer_mng_getexpired(MI_Dl* manager, PTimer** timer, void** data,
                                       uint64_t* sec, uint64_t* nsec);
/* *ms = milliseconds elapsed since (sec, nsec) on the monotonic clock, 0 if
 * that is in the future; -1 also for nsec beyond a second. */
POWER_EXPORT int ptimer_util_walltimepass_ms(uint64_t sec, uint64_t nsec, uint64_t* ms);

/* Reads CLOCK_MONOTONIC. */
POWER_EXPORT int pwalltime(uint64_t* sec, uint64_t* nsec);
/* Zero-filled allocation, or null. */
POWER_EXPORT void* pmalloc(size_t size);
POWER_EXPORT void pfree(void* p);

/* Mutexes: 0 on success, -1 on failure or a null mutex. pmutex_create gives
 * a record that pmutex_init must set up before use. */
POWER_EXPORT int pmutex_create(PMutex** out);
POWER_EXPORT int pmutex_init(PMutex* mutex);
POWER_EXPORT int pmutex_lock(PMutex* mutex);
/* 0 when taken, 1 when busy, -1 otherwise. */
POWER_EXPORT int pmutex_trylock(PMutex* mutex);
POWER_EXPORT int pmutex_unlock(PMutex* mutex);
/* Destroys and frees; -1 (record kept) when the mutex cannot be destroyed. */
POWER_EXPORT int pmutex_destroy(PMutex* mutex);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define KV_PUTIL_STATIC_ASSERT static_assert
#else
#define KV_PUTIL_STATIC_ASSERT _Static_assert
#endif

#define KV_PUTIL_P sizeof(void*)
KV_PUTIL_STATIC_ASSERT(offsetof(MI_DlNode, prev) == KV_PUTIL_P, "list node: next, prev");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQNode, prev) == KV_PUTIL_P, "queue node prev");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQNode, sameNext) == 2 * KV_PUTIL_P, "queue node sameNext");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQNode, sameTail) == 3 * KV_PUTIL_P, "queue node sameTail");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_Dl, tail) == KV_PUTIL_P, "list tail");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_Dl, count) == 2 * KV_PUTIL_P, "list count");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_H, compare) == KV_PUTIL_P, "hash compare");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_H, keyof) == 2 * KV_PUTIL_P, "hash keyof");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_H, buckets) == 3 * KV_PUTIL_P, "hash buckets");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_H, size) == 4 * KV_PUTIL_P, "hash size");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_H, count) == 4 * KV_PUTIL_P + 4, "hash count");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQ, tail) == KV_PUTIL_P, "queue tail");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQ, count) == 2 * KV_PUTIL_P, "queue count");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQ, prio) > offsetof(MI_PQ, count), "queue prio after count");
KV_PUTIL_STATIC_ASSERT(offsetof(PTimer, prev) == KV_PUTIL_P, "timer prev");
KV_PUTIL_STATIC_ASSERT(offsetof(PTimer, manager) == 2 * KV_PUTIL_P, "timer manager");
KV_PUTIL_STATIC_ASSERT(offsetof(PTimer, data) == 3 * KV_PUTIL_P, "timer data");
KV_PUTIL_STATIC_ASSERT(offsetof(PTimer, sec) == 4 * KV_PUTIL_P, "timer sec");
KV_PUTIL_STATIC_ASSERT(offsetof(PTimer, usec) == 4 * KV_PUTIL_P + 8, "timer usec");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
KV_PUTIL_STATIC_ASSERT(sizeof(MI_Dl) == 24, "list record");
KV_PUTIL_STATIC_ASSERT(sizeof(MI_H) == 40, "hash record");
KV_PUTIL_STATIC_ASSERT(offsetof(MI_PQ, prio) == 24, "queue prio");
KV_PUTIL_STATIC_ASSERT(sizeof(MI_PQ) == 32, "queue record");
KV_PUTIL_STATIC_ASSERT(sizeof(PTimer) == 48, "timer record");
#endif
#undef KV_PUTIL_P

#endif
