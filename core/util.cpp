// The message reporter, the exit hooks and the shutdown call.
#include "core/util.h"

#include "config/ZXConfig.h"
#include "core/os/os.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

QuitNode* onQuitList = nullptr;

namespace {

const char* const kLevelPrefixes[] = {
    "",          // MESG_INFO
    "warning: ", // MESG_WARNING
    "warning: ", // MESG_WARNING_ERRNO
    "error: ",   // MESG_ERROR
    "error: ",   // MESG_ERROR_ERRNO
    "fatal: ",   // MESG_FATAL
    "debug: ",   // MESG_DEBUG
};

// The shutdown in progress on this thread: the next hook to call. A hook
// that quits again continues from here instead of starting over.
thread_local bool tlRunningHooks = false;
thread_local QuitNode* tlNextHook = nullptr;

thread_local std::string tlLastError;
int unusableFiles = 0;
std::atomic<MessageObserver> messageObserver{nullptr};

} // namespace

void OrvMesg(int level, const char* format, ...) {
    const int savedErrno = errno;
    const char* name = ZXConfig::smpProgName ? ZXConfig::smpProgName : "qelo";
    const bool known = level >= MESG_INFO && level <= MESG_DEBUG;
    flockfile(stderr);
    std::fprintf(stderr, "%s: %s", name, known ? kLevelPrefixes[level] : "");
    if (format) {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
    std::fputc('\n', stderr);
    if (level == MESG_WARNING_ERRNO || level == MESG_ERROR_ERRNO) {
        errno = savedErrno;
        std::perror("  -> reason");
    }
    std::string shown;
    if (level >= MESG_ERROR && level <= MESG_FATAL && format) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        shown = text;
        if (level == MESG_ERROR_ERRNO) shown += std::string(": ") + std::strerror(savedErrno);
        if (level != MESG_FATAL) tlLastError = shown;
    }
    std::fflush(stderr);
    funlockfile(stderr);
    if (!shown.empty())
        if (MessageObserver observer = messageObserver.load()) observer(level, shown);
    errno = savedErrno;
    if (level == MESG_FATAL) {
        RunQuitHooks();
        exit_thread(1);
    }
}

void SetMessageObserver(MessageObserver observer) {
    messageObserver = observer;
}

std::string LastErrorMessage() {
    return tlLastError;
}

void (*UnusableFileHook)(const std::string& text) = nullptr;

void NoteUnusableFile(const std::string& what) {
    ++unusableFiles;
    if (UnusableFileHook) UnusableFileHook("Can't use " + what + ":\n" + tlLastError);
}

int UnusableFileCount() {
    return unusableFiles;
}

void OnQuit(QuitHook hook) {
    auto* node = new (std::nothrow) QuitNode{hook, onQuitList};
    if (!node) OrvMesg(MESG_FATAL, "malloc failed in OnQuit()");
    onQuitList = node;
}

void RunQuitHooks() {
    if (!tlRunningHooks) {
        tlRunningHooks = true;
        tlNextHook = onQuitList;
    }
    while (QuitNode* node = tlNextHook) {
        tlNextHook = node->next;
        if (node->callback) node->callback();
    }
    tlRunningHooks = false;
}

void Quit(int status) {
    // A file the exit work could not write (changes that are lost) makes a
    // normal end a failed one.
    const int unusable = UnusableFileCount();
    RunQuitHooks();
    if (status == 0 && UnusableFileCount() > unusable) status = 1;
    exit_thread(status);
}
