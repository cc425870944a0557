// The user's own files as they are loaded or inserted (snapshots, tapes,
// disk images, cartridges): each is reported to the observer the program
// set, which names the last in the window's title and lists them among the
// desktop's recent files. Without an observer (batch runs, tests) nothing
// happens.
//
// Threads: NoteFileUsed is called on the emulation thread; the observer is
// set before it starts (an atomic all the same).
#pragma once

using FileUseObserver = void (*)(const char* path, int fileType);
void SetFileUseObserver(FileUseObserver observer);
// path as the user named it; fileType one of the indices in core/util.h.
void NoteFileUsed(const char* path, int fileType);

// The .TAP file this run's SAVEs append to, or the folder single-block
// saves go to (its path ends in '/'), once the user chose it: the window
// names it in its title. Same threads as above.
using SaveTapeObserver = void (*)(const char* path);
void SetSaveTapeObserver(SaveTapeObserver observer);
void NoteSaveTape(const char* path);
