#include <stdio.h>
#include <unistd.h>

#include "capictl.h"

// The hwbinder machinery may keep threads for the life of the process: leave
// without running the static destructors under them.
int main(int argc, char** argv) {
  int status = capictl::runCommandLine(argc, argv);
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}
