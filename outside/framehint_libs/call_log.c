/*
 * Numbers each call atomically and logs its formatted text with that number.
 */
#include "call_log.h"

#include <android/log.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>

int32_t call_log_record(const char* tag, _Atomic int32_t* counter, const char* fmt, ...) {
  /* atomic_fetch_add yields the old value, so the first call gets 1. */
  int32_t n = atomic_fetch_add(counter, 1) + 1;
  char call[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(call, sizeof call, fmt, ap);
  va_end(ap);
  __android_log_print(ANDROID_LOG_INFO, tag, "%s = %d", call, (int)n);
  return n;
}
