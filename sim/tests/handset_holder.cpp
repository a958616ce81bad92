// A process that holds a temporary handset until it ends the way its argument
// says: "exit" (exit without destroying the handset), "abort", or "wait" (until
// a signal ends it). It prints the handset's root first.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "sim/handset.h"

int main(int argc, char** argv) {
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  if (!handset) {
    fprintf(stderr, "handset_holder: %s\n", error.c_str());
    return 1;
  }
  printf("%s\n", handset->root().c_str());
  fflush(stdout);
  const char* mode = argc > 1 ? argv[1] : "wait";
  if (!strcmp(mode, "exit")) exit(3);
  if (!strcmp(mode, "abort")) abort();
  for (;;) pause();
}
