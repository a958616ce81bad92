/*
 * Hands argc and argv to powerctl::runCommandLine and exits with its status.
 */
#include "powerctl.h"

int main(int argc, char** argv) { return powerctl::runCommandLine(argc, argv); }
