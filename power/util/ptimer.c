/* One-shot timers: a manager is a list of timers, earliest expiry first. */
#include "power/putil.h"

static const void* _keyofPTIMER_(const void* timer) { return timer; }

/* 1 when `a` expires before `b`, so MI_DlInsert puts it nearer the head. */
static int _comparePTIMER_(const void* a, const void* b) {
  const PTimer* x = a;
  const PTimer* y = b;
  if (x->sec != y->sec) return x->sec < y->sec ? 1 : -1;
  if (x->usec != y->usec) return x->usec < y->usec ? 1 : -1;
  return 0;
}

int ptimer_mng_create(MI_Dl** out) {
  if (!out) return -1;
  *out = pmalloc(sizeof(MI_Dl));
  if (!*out) return -1;
  MI_DlInit(*out);
  return 0;
}

int ptimer_mng_delete(MI_Dl* manager) {
  if (!manager || manager->count > 0) return -1;
  pfree(manager);
  return 0;
}

int ptimer_create(PTimer** out) {
  if (!out) return -1;
  *out = pmalloc(sizeof(PTimer));
  return *out ? 0 : -1;
}

int ptimer_start(MI_Dl* manager, PTimer* timer, uint32_t ms, void* data) {
  if (!manager || !timer) return -1;
  uint64_t sec, nsec;
  if (pwalltime(&sec, &nsec) != 0) return -1;
  ptimer_stop(timer);
  timer->sec = sec + ms / 1000;
  timer->usec = (uint64_t)(ms % 1000) * 1000 + nsec / 1000;
  if (timer->usec > 999999) {
    timer->sec += 1;
    timer->usec -= 1000000;
  }
  timer->data = data;
  /* Only a timer that is in the list names it as its manager. */
  if (MI_DlInsert(manager, timer, _keyofPTIMER_, _comparePTIMER_) == MI_FAIL) return -1;
  timer->manager = manager;
  return 0;
}

int ptimer_stop(PTimer* timer) {
  if (!timer) return -1;
  if (timer->manager) {
    MI_DlDelete(timer->manager, timer);
    timer->manager = NULL;
  }
  return 0;
}

int ptimer_delete(PTimer* timer) {
  if (!timer) return -1;
  ptimer_stop(timer);
  pfree(timer);
  return 0;
}

int ptimer_mng_getnextduration(MI_Dl* manager, uint64_t* ms) {
  if (!manager || !ms) return -1;
  *ms = 0;
  const PTimer* first = MI_DlFirst(manager);
  if (!first) return 1;
  uint64_t sec, nsec;
  if (pwalltime(&sec, &nsec) != 0) return -1;
  uint64_t now_us = sec * 1000000 + nsec / 1000;
  uint64_t due_us = first->sec * 1000000 + first->usec;
  if (due_us > now_us) *ms = (due_us - now_us) / 1000;
  return 0;
}

int ptimer_mng_getexpired(MI_Dl* manager, PTimer** timer, void** data, uint64_t* sec,
                          uint64_t* nsec) {
  if (timer) *timer = NULL;
  if (data) *data = NULL;
  if (sec) *sec = 0;
  if (nsec) *nsec = 0;
  /* Without a timer output a due timer would leave its manager unseen. */
  if (!manager || !timer) return -1;
  PTimer* first = MI_DlFirst(manager);
  if (!first) return 0;
  uint64_t now_sec, now_nsec;
  if (pwalltime(&now_sec, &now_nsec) != 0) return -1;
  if (sec) *sec = now_sec;
  if (nsec) *nsec = now_nsec;
  uint64_t now_usec = now_nsec / 1000;
  /* Due when less than a millisecond remains. */
  int due = first->sec < now_sec ||
            (first->sec == now_sec && (first->usec < now_usec || first->usec - now_usec < 1000));
  if (!due) return 0;
  MI_DlDelete(manager, first);
  first->manager = NULL;
  *timer = first;
  if (data) *data = first->data;
  return 1;
}
