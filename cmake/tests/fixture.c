/* A library and a program whose exports and needs the interface checks judge. */
#include <math.h>

int kv_fixture_api(double x);
int kv_fixture_extra(void);

int kv_fixture_api(double x) { return (int)sqrt(x); }

int kv_fixture_extra(void) { return 1; }

#ifdef KV_FIXTURE_PROGRAM
int main(void) { return kv_fixture_api(4.0) - 2 + kv_fixture_extra() - 1; }
#endif
