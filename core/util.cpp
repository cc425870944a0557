// STUB: replaced by the runtime implementation.
#include "core/util.h"
#include <cstdarg>
#include <cstdlib>
void OrvMesg(int, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fputc('\n', stderr);
}
void OnQuit(QuitHook) {}
void RunQuitHooks() {}
void Quit(int status) { std::exit(status); }
int IntFrequency(int, TimerCallback) { return 0; }
FILE* OpenOrvFile(const char* name, const char* mode, int) { return name && *name ? fopen(name, mode) : nullptr; }
FILE* tfopen(const char* name, const char* mode, int) { return fopen(name, mode); }
int topen(const char*, int, int) { return -1; }
FILE* tfreopen(const char* name, const char* mode, FILE* stream, int) { return freopen(name, mode, stream); }
