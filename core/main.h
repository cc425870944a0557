// The entry of the emulation core and its start-up order. The emulation
// thread calls zx_main with the arguments left by option parsing: element 0
// is the program name, element 1 (if any) a snapshot to load.
#pragma once

[[noreturn]] void zx_main(int argc, char** argv);
int initEmulator(int argc, char** argv); // 0 started, -1 failed

// Termination signals (SIGINT, SIGHUP, SIGTERM, SIGQUIT) only note the signal
// in the handler; the execution loop calls CheckSignals at every frame
// boundary, which performs Quit(2) on the emulation thread when one came.
void quitEmulator(int signal);
void CheckSignals();
