// The program: the application object runs until it quits; the process
// ends with the emulation's exit status (2 after a termination signal).
// --help and --version print and end at once, without a window.
#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXApplication.h"
#include "host/kit/Alert.h"
#include "host/kit/Window.h"

#include <chrono>

namespace {

// Every error printed on standard error is shown in the window's notice too,
// which the machine does not wait for.
void NoticeMessage(int level, const std::string& text) {
    ShowNotice(level == MESG_FATAL ? "Qelo has to stop: " + text : text);
}

// A file named on the command line (or chosen in a file panel) that cannot
// be used: the notice says so with the reason (it replaces the error
// message shown just before, which it repeats).
void NoticeUnusableFile(const std::string& text) {
    ShowNotice(text);
}

} // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    if (PrintInformationOptions(argc, argv)) return 0;
    // A verbose run says how long our own start-up took: from here to the
    // main window on the screen (the process's loading before main is not
    // in it; `qelo --version` shows that cost alone).
    if (ZXConfig::Verbose())
        kit::AddFirstMapObserver([start] {
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            OrvMesg(MESG_INFO, "window mapped %.1f ms after start-up began", took.count());
        });
    UnusableFileHook = NoticeUnusableFile;
    SetMessageObserver(NoticeMessage);
    ZXApplication* app = new ZXApplication();
    app->SetArguments(argc, argv);
    app->Run();
    const int status = app->ExitStatus();
    delete app;
    return status;
}
