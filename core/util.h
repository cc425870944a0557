// The emulator's runtime services: the message reporter every area prints
// its diagnostics through, the exit hooks and the shutdown call, and the
// opening of data files along the library search path (each opened file is
// tagged with its file type).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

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
// standard error; levels 2 and 4 add the line "  -> reason: " and the
// system's text for errno. Level 5 runs the exit hooks and ends the calling
// thread with status 1 (see Quit). Callable from any thread; one message is
// written as a whole. errno is left as it was.
void OrvMesg(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Every error and fatal message (levels 3 to 5) is also handed to the
// observer the program set, after it was printed: the level and the text
// without the program name and prefix, the system's reason appended after
// ": " for level 4. The desktop program shows them in the window (a notice
// that does not stop the machine), so no error is seen only on a terminal.
// Any thread; the observer must not report messages itself.
typedef void (*MessageObserver)(int level, const std::string& text);
void SetMessageObserver(MessageObserver observer);
// The text of the last error message (levels 3 and 4, with the system's
// reason) reported on the calling thread; "" when there was none.
std::string LastErrorMessage();

// A file the user named (the snapshot argument, a disk or cartridge image,
// the answer to a file question) that could not be used, noted after its
// message was reported: `what` says which file, e.g. "snapshot <game.sna>".
// The batch runner ends with a failure status when any was noted; the
// program hands each to UnusableFileHook (an alert in the window) with the
// text "Can't use <what>:" and the last error message. Emulation thread.
void NoteUnusableFile(const std::string& what);
int UnusableFileCount();
extern void (*UnusableFileHook)(const std::string& text);

// Exit hooks: OnQuit registers one; Quit runs them all, newest first, and
// ends the calling thread with the status, 1 instead of 0 when a hook noted
// an unusable file (changes the exit work could not save, which are lost).
// Quit never returns.
//
// Ending the thread is exit_thread (core/os/os.h): on the emulation thread,
// which spawn_thread made, it unwinds to the thread's entry and the thread
// ends with the status; the window has already learnt of the end through the
// screen hook, the last hook to run. On a thread that spawn_thread did not
// make (the main thread, a test's thread) the whole process ends with the
// status after the hooks.
//
// The list has no lock: hooks are registered one after another during
// start-up (the first from the window's thread before the emulation thread
// exists, the rest on the emulation thread). Nodes are never removed.
typedef void (*QuitHook)();
struct QuitNode {
    QuitHook callback;
    QuitNode* next;
};
extern QuitNode* onQuitList; // newest first
void OnQuit(QuitHook hook);
[[noreturn]] void Quit(int status);
// Runs the exit hooks newest first without ending the thread (Quit and level
// 5). A hook that itself quits or reports a fatal message does not start the
// list again: the hooks after it still run once, then the thread ends.
void RunQuitHooks();

// File opening. OpenOrvFile, for the files Qelo looks up itself (ROM
// images, the keyboard picture), searches the libDir path and then Qelo's
// data directories (ZXConfig::dataDir) for names that do not begin with
// "/", "./" or "../" (each non-empty ':' component in order, as
// "component/name"); the others open the name unchanged. After a failed
// search errno holds the reason of the last attempt. OpenUserFile, for a
// file the user names (snapshots, tapes, disks), opens the name relative to
// the working directory and searches the path only when there is no such
// file (errno then says why the name as given failed). All of them tag a
// file they opened with the file type index (below, or -1 for none) through
// the tagger the program set (SetFileTagger; none: no tag); a failed tag is
// ignored. The caller closes what it gets.
//
// All of them open a file to read (a mode starting with 'r') only when it
// is a regular file, and never wait in the open: a FIFO, a device, a socket
// or a directory is reported ("<name> is a FIFO, not a regular file") and
// refused at once with errno EISDIR (a directory) or EINVAL; a search ends
// there.
//
// The file type indices: rows of the application's file type table
// (ZXMimeTypes::kFileTypes, whose tagger the application sets).
enum : int {
    kCartridgeFileType = 0,  // Microdrive cartridges
    kDiskFileType = 1,       // +3 disk images
    kRomFileType = 2,        // ROM images
    kTapeFileType = 3,       // tape files (.TAP, single-block, headerless, plain)
    kScreenDumpFileType = 4, // screen dumps
    kSnapshotFileType = 5,   // SNA and Z80 snapshots
};
typedef void (*FileTagger)(const char* path, int fileType);
void SetFileTagger(FileTagger tagger); // nullptr: files are not tagged
FILE* OpenOrvFile(const char* name, const char* mode, int fileType);
FILE* OpenUserFile(const char* name, const char* mode, int fileType);
// For a file mode (st_mode) that is not a regular file's: reports "<name> is
// a FIFO, not a regular file" (a device, a socket, a directory) and returns
// true. False, and silent, for a regular file.
bool RefuseIfNotRegular(const char* name, mode_t mode);
FILE* tfopen(const char* name, const char* mode, int fileType);
int topen(const char* name, int flags, int fileType);
FILE* tfreopen(const char* name, const char* mode, FILE* stream, int fileType);
// Tags a file written some other way (ReplaceFile) with its file type.
void TagFile(const char* name, int fileType);

// Files that close themselves when they go out of scope, so that no error
// path has to: a stdio stream (FileHandle, from fopen or the functions
// above) and a descriptor (Descriptor; -1 holds none). Closing keeps errno.
struct FileCloser {
    void operator()(FILE* file) const;
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;
// Closes the stream now (none: true). False when fclose failed, which for a
// stream written to is the last write check (errno says why).
bool CloseChecked(FileHandle& file);
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mFd; }
    explicit operator bool() const { return mFd >= 0; }
    void Reset(int fd = -1);

  private:
    int mFd;
};

// Whole transfers on a descriptor, repeated after EINTR and short counts.
// ReadAll returns count, fewer bytes when the file ends first, or -1 on an
// error. WriteAll returns false with errno set (EIO when nothing could be
// written).
ssize_t ReadAll(int fd, void* buffer, size_t count);
bool WriteAll(int fd, const void* buffer, size_t count);

// Replaces the file at path with count bytes so that it always holds either
// its old contents or the whole new ones: the bytes go to a new file beside
// it (beside the file a symbolic link points at, so the link stays), which
// is flushed to the disk, given the old file's permission bits (a new file
// gets 0666 less the umask) and renamed into place. False with errno set
// when any step failed; the old file is then as it was. With followLink
// false a symbolic link at path is itself replaced and nothing is created
// outside path's folder.
bool ReplaceFile(const char* path, const void* buffer, size_t count, bool followLink = true);
// ReplaceFile in two steps, for a file to be replaced later by at most
// count bytes whatever the disk does meanwhile: ReserveReplacement writes the
// new file beside path (count zero bytes, flushed), so the folder has taken
// it now; FinishReplacement writes the bytes over the reserved ones and
// renames the file into place as ReplaceFile does; DropReplacement removes
// an unused reservation. False with errno set (ENOSPC, EROFS, EACCES, ...)
// when a step failed, nothing then left beside path.
struct Replacement {
    int fd = -1; // the new file while reserved
    std::string temporary;
    std::string target;
};
bool ReserveReplacement(const char* path, size_t count, Replacement& r, bool followLink = true);
bool FinishReplacement(Replacement& r, const void* buffer, size_t count);
void DropReplacement(Replacement& r);
// Removes the new files ReplaceFile left beside path (path.new-PID-N, the
// link followed as ReplaceFile follows it) when no process PID is running
// any more: what a kill during a replacement leaves. Returns how many went.
int RemoveStaleReplacements(const char* path, bool followLink = true);
