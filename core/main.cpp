// STUB: replaced by the start-up implementation.
#include "core/main.h"
#include "core/util.h"
void zx_main(int, char**) { Quit(1); }
int initEmulator(int, char**) { return -1; }
void quitEmulator(int) { Quit(2); }
void CheckSignals() {}
