/* The record both libraries keep of a call: one log line, "<call> = <n>". */
#ifndef KV_FRAMEHINT_CALL_LOG_H
#define KV_FRAMEHINT_CALL_LOG_H

/* Entry points the libraries export; everything else stays hidden. */
#define CALL_LOG_EXPORT __attribute__((visibility("default")))

#include <stdint.h>

/* Logs "<formatted call> = n" under tag at info level, where n is the next
 * number of the counter (1 for the first call), and returns n. */
int32_t call_log_record(const char* tag, _Atomic int32_t* counter, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* The three "%s%s%s" arguments that show a string: in quotes, or a null
 * pointer as (null) without them, so the two never look alike. */
#define CALL_LOG_STR(s) ((s) ? "\"" : ""), ((s) ? (s) : "(null)"), ((s) ? "\"" : "")

#endif
