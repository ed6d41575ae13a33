/*
 * Passes the arguments on and returns the program's exit code.
 */
#include "quorvel_desktop.h"

int main(int argc, char** argv) { return quorvel::host::quorvel_desktop(argc, argv); }
