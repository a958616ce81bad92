/* The public headers of libcutils compile as C. */
#include <cutils/ashmem.h>
#include <cutils/native_handle.h>
#include <cutils/properties.h>
#include <cutils/sockets.h>
#include <cutils/trace.h>

/* The 12 bytes are three 4-byte ints, the fixed part of the handle with no fds or ints after it. */
_Static_assert(sizeof(native_handle_t) == 12, "native_handle_t header is three ints");
_Static_assert(PROPERTY_VALUE_MAX == 92, "Android's value buffer size");

/* Calls a function from properties.h and adds a constant from sockets.h, so both must declare and
   link as C; the sum is only a value to return. */
int kv_cutils_header_c_check(void) {
  char value[PROPERTY_VALUE_MAX];
  return property_get("x", value, "") + ANDROID_SOCKET_NAMESPACE_ABSTRACT;
}
