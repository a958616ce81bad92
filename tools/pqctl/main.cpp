#include <stdio.h>
#include <unistd.h>

#include "pqctl.h"

// The service's worker thread runs for the life of the process: leave without
// running the static destructors under it.
int main(int argc, char** argv) {
  int status = pqctl::runCommandLine(argc, argv);
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}
