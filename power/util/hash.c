/* Chained hash table over a caller-supplied bucket array. */
#include "power/putil.h"

/* A table without buckets (size 0) or functions holds nothing. */
static int usable(const MI_H* t) {
  return t && t->hash && t->compare && t->keyof && t->buckets && t->size > 0;
}

/* The hash is cast to 32 bits and then reduced modulo size, so a hash of 23 in a 10-bucket table
   lands in bucket 3. */
static uint32_t bucket_of_key(const MI_H* t, const void* key) {
  return (uint32_t)t->hash(key) % t->size;
}

/* A null argument makes it return without touching table; size 0 is accepted, but usable then
   rejects every later call; buckets must hold at least size entries, all cleared here. */
void MI_HInit(MI_H* table, uint32_t size, MI_Hash hash, MI_Compare compare, MI_KeyOf keyof,
              MI_HNode** buckets) {
  if (!table || !hash || !compare || !keyof || !buckets) return;
  table->hash = hash;
  table->compare = compare;
  table->keyof = keyof;
  table->buckets = buckets;
  table->size = size;
  table->count = 0;
  for (uint32_t i = 0; i < size; ++i) buckets[i] = NULL;
}

uint32_t MI_HInsert(MI_H* table, void* node) {
  if (!usable(table) || !node || table->count >= MI_DL_FULL) return MI_FAIL;
  MI_HNode* n = node;
  /* The new node goes to the front of its bucket with no check for an equal key, so duplicates
     coexist and MI_HFind returns the one inserted last. */
  MI_HNode** bucket = &table->buckets[bucket_of_key(table, table->keyof(n))];
  n->next = *bucket;
  *bucket = n;
  return ++table->count;
}

uint32_t MI_HDelete(MI_H* table, void* node) {
  if (!usable(table) || !node) return MI_FAIL;
  MI_HNode* n = node;
  /* Only the bucket of the node's current key is searched, so a node's key must not change while
     it is stored; walking by pointer-to-link needs no special case for the bucket's first node. */
  for (MI_HNode** link = &table->buckets[bucket_of_key(table, table->keyof(n))]; *link;
       link = &(*link)->next) {
    if (*link == n) {
      *link = n->next;
      n->next = NULL;
      return --table->count;
    }
  }
  return MI_FAIL;
}

void* MI_HFind(const MI_H* table, const void* key) {
  if (!usable(table) || !key) return NULL;
  for (MI_HNode* n = table->buckets[bucket_of_key(table, key)]; n; n = n->next)
    if (table->compare(key, table->keyof(n)) == 0) return n;
  return NULL;
}

uint32_t MI_HCount(const MI_H* table) { return table ? table->count : MI_FAIL; }

static void* first_from(const MI_H* table, uint32_t bucket) {
  for (uint32_t i = bucket; i < table->size; ++i)
    if (table->buckets[i]) return table->buckets[i];
  return NULL;
}

void* MI_HFirst(const MI_H* table) { return usable(table) ? first_from(table, 0) : NULL; }

/* Finishes the node's own chain, then moves to the first nonempty later bucket, so the iteration
   order is bucket order and not insertion order. */
void* MI_HNext(const MI_H* table, const void* node) {
  if (!usable(table) || !node) return NULL;
  const MI_HNode* n = node;
  if (n->next) return n->next;
  /* The +1 skips the node's own bucket, whose remaining chain has just been exhausted. */
  return first_from(table, bucket_of_key(table, table->keyof(n)) + 1);
}
