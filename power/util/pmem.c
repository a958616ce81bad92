/* Zero-filled allocation. */
#include <stdlib.h>

#include "power/putil.h"

/* calloc zero-fills, so callers get every byte of the block cleared. */
void* pmalloc(size_t size) { return calloc(1, size); }

void pfree(void* p) {
  if (p) free(p);
}
