// Counts the heap allocations the calling thread makes while counting is on.
// Include it in exactly one source file of a program: it replaces the global
// operator new and delete.
#pragma once

#include <stdlib.h>

#include <new>

inline thread_local bool tCounting = false;
inline thread_local long tAllocations = 0;

void* operator new(size_t size) {
  if (tCounting) ++tAllocations;
  void* p = malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
