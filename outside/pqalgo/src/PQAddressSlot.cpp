// PQAddressSlot: an address kept in two 32-bit words on every ABI.
#include <string.h>

#include "pqalgo/PQAlgo.h"

static_assert(sizeof(void*) <= sizeof(PQAddressSlot::words), "an address fits the slot");

void PQAddressSlot::set(const void* p) {
  memset(words, 0, sizeof(words));
  memcpy(words, &p, sizeof(p));
}

int32_t* PQAddressSlot::get() const {
  int32_t* p = nullptr;
  memcpy(&p, words, sizeof(p));
  return p;
}
