// The emulator's runtime services: the message reporter every area prints
// its diagnostics through, the exit hooks and the shutdown call, the interval
// timer that paces frames, and the opening of data files along the library
// search path (each opened file is tagged with its file type).
#pragma once

#include <cstdint>
#include <cstdio>

enum {
    MESG_INFO = 0,          // no prefix
    MESG_WARNING = 1,       // "warning: "
    MESG_WARNING_ERRNO = 2, // "warning: " and the system's reason
    MESG_ERROR = 3,         // "error: "
    MESG_ERROR_ERRNO = 4,   // "error: " and the system's reason
    MESG_FATAL = 5,         // "fatal: ", runs the exit hooks, ends the calling thread
    MESG_DEBUG = 6,         // "debug: "
};

// Prints the program name, ": ", the level's prefix and the message to
// standard error. Level 5 does not return.
void OrvMesg(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Exit hooks: OnQuit registers one; Quit runs them all, newest first, and
// ends the calling thread with the status. Quit never returns.
typedef void (*QuitHook)();
void OnQuit(QuitHook hook);
[[noreturn]] void Quit(int status);
// Runs the exit hooks newest first without ending the thread (Quit and level 5).
void RunQuitHooks();

// The interval timer: calls the callback every period microseconds from the
// "Interval timer" thread. A period of 0 or less (or no callback) stops it.
typedef void (*TimerCallback)();
int IntFrequency(int period, TimerCallback callback);

// File opening. OpenOrvFile searches the libDir path for names that do not
// begin with "/", "./" or "../"; the others open the name unchanged. All tag a
// file they opened with the file type index (0..5, -1 for none).
FILE* OpenOrvFile(const char* name, const char* mode, int fileType);
FILE* tfopen(const char* name, const char* mode, int fileType);
int topen(const char* name, int flags, int fileType);
FILE* tfreopen(const char* name, const char* mode, FILE* stream, int fileType);
