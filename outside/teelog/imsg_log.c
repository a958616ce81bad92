/* Host stand-in of libteelog: lines go to the platform log (liblog). */
#include "teelog/imsg_log.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <android/log.h>

/* Only levels 6, 5, 3 and 2 have their own priority; 4 and every other level, negatives included,
   log as info. */
static int priorityOf(int level) {
  switch (level) {
    case 6:
      return ANDROID_LOG_ERROR;
    case 5:
      return ANDROID_LOG_WARN;
    case 3:
      return ANDROID_LOG_DEBUG;
    case 2:
      return ANDROID_LOG_VERBOSE;
    default:
      return ANDROID_LOG_INFO;
  }
}

__attribute__((visibility("default"))) int imsg_log_write(int level, const char* tag,
                                                         const char* fmt, ...) {
  if (fmt == NULL) {
    return -EINVAL;
  }
  char line[512];
  va_list args;
  va_start(args, fmt);
  /* vsnprintf returns the full length the line needs, so n ≥ 512 means line holds only a truncated
     copy of 511 characters. */
  int n = vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  if (n < 0) {
    return -EINVAL;
  }
  if ((size_t)n < sizeof line) {
    return __android_log_write(priorityOf(level), tag, line);
  }
  /* A longer line is formatted again into a buffer of its size. */
  char* longLine = malloc((size_t)n + 1);
  if (longLine == NULL) {
    return __android_log_write(priorityOf(level), tag, line); /* truncated */
  }
  /* The first va_list was used up by the first pass, so the arguments are restarted before
     formatting into the n + 1 byte buffer. */
  va_start(args, fmt);
  vsnprintf(longLine, (size_t)n + 1, fmt, args);
  va_end(args);
  int result = __android_log_write(priorityOf(level), tag, longLine);
  free(longLine);
  return result;
}
