/*
 * Hands the process arguments to camtune's command line and exits with its status.
 */
#include "camtune.h"

int main(int argc, char** argv) { return camtune::runCommandLine(argc, argv); }
