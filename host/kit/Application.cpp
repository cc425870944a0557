/*
 * Drives the application through its message queue. Run posts the command line, then
 * B_READY_TO_RUN, and enters the backend's loop; DispatchMessage turns these messages into the
 * matching hooks. A quit request ends the loop only when no window refuses.
 */
#include "host/kit/Application.h"

#include "host/kit/Backend.h"
#include "host/kit/Window.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <unistd.h>

BApplication* be_app = nullptr;

namespace {

// The process's own command line, as the platform hands it to applications.
std::vector<std::string> ProcessArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        // An argument ends at its NUL: "a\0b\0" gives starts 0 and 2, then 4, the size, so the
        // last NUL adds no empty argument.
        const size_t end = all.find('\0', start);
        args.push_back(
            all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return args;
}

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper("application", 200, ServedByInterfaceThread{}),
      mSignature(signature ? signature : "") {
    be_app = this;
}

BApplication::~BApplication() {
    if (be_app == this) be_app = nullptr;
}

void BApplication::SetArguments(int argc, const char* const* argv) {
    mArguments.clear();
    for (int i = 0; i < argc; ++i)
        mArguments.push_back(argv[i] ? argv[i] : "");
    mArgumentsSet = true;
}

thread_id BApplication::Run() {
    if (!mArgumentsSet) mArguments = ProcessArguments();
    // The first entry is the program's own name, so a lone entry means there is nothing to
    // deliver.
    if (mArguments.size() > 1) {
        BMessage argv(B_ARGV_RECEIVED);
        argv.AddInt32("argc", int32(mArguments.size()));
        for (const std::string& a : mArguments)
            argv.AddString("argv", a.c_str());
        PostMessage(&argv);
    }
    PostMessage(B_READY_TO_RUN);
    if (IsLocked()) Unlock();
    kit::backend::RunLoop();
    return 0;
}

void BApplication::Quit() {
    kit::backend::QuitLoop();
}

bool BApplication::QuitRequested() {
    std::vector<BWindow*> windows;
    // The pointers are gathered first, so a window leaving the list while it quits cannot shift
    // the indexes.
    for (int32 i = 0; i < CountWindows(); ++i)
        windows.push_back(WindowAt(i));
    for (BWindow* w : windows) {
        // A window that cannot be locked is passed over and does not hold up the quit.
        if (!w->Lock()) continue;
        if (!w->QuitRequested()) {
            w->Unlock();
            // Windows that agreed before this one have already been told to quit; a refusal does
            // not bring them back.
            return false;
        }
        w->Quit();
    }
    return true;
}

void BApplication::DispatchMessage(BMessage* message) {
    switch (message->what) {
    case B_QUIT_REQUESTED:
        if (QuitRequested()) Quit();
        break;
    case B_READY_TO_RUN: ReadyToRun(); break;
    case B_ABOUT_REQUESTED: AboutRequested(); break;
    case B_ARGV_RECEIVED: {
        const int32 argc = message->GetInt32("argc", 0);
        std::vector<std::string> copies;
        for (int32 i = 0; i < argc; ++i) {
            const char* a = "";
            message->FindString("argv", i, &a);
            copies.push_back(a);
        }
        // Filled only after copies is complete: growing that vector could move its strings and
        // leave these pointers dangling. They hold only until ArgvReceived returns.
        std::vector<char*> argv;
        for (std::string& c : copies)
            argv.push_back(c.data());
        argv.push_back(nullptr);
        ArgvReceived(argc, argv.data());
        break;
    }
    default: MessageReceived(message);
    }
}

void BApplication::ArgvReceived(int32, char**) {}

status_t BApplication::GetAppInfo(app_info* info) const {
    if (!info) return B_BAD_VALUE;
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return B_ERROR;
    path[n] = '\0';
    info->signature = mSignature;
    return get_ref_for_path(path, &info->ref);
}
