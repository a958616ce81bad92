/* Monotonic clock readings. */
#define _POSIX_C_SOURCE 200809L
#include <time.h>

#include "power/putil.h"

/* CLOCK_MONOTONIC measures elapsed time from an unspecified start, not calendar time. */
int pwalltime(uint64_t* sec, uint64_t* nsec) {
  if (!sec || !nsec) return -1;
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  *sec = (uint64_t)now.tv_sec;
  *nsec = (uint64_t)now.tv_nsec;
  return 0;
}

int ptimer_util_walltimepass_ms(uint64_t sec, uint64_t nsec, uint64_t* ms) {
  if (!ms) return -1;
  *ms = 0;
  /* An unnormalised time would make the subtraction below wrap. */
  if (nsec >= 1000000000u) return -1;
  uint64_t now_sec, now_nsec;
  if (pwalltime(&now_sec, &now_nsec) != 0) return -1;
  /* A start later than now reports 0 ms instead of wrapping. */
  if (sec > now_sec || (sec == now_sec && nsec > now_nsec)) return 0;
  *ms = (now_sec - sec) * 1000 + now_nsec / 1000000 - nsec / 1000000;
  return 0;
}
