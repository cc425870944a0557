// The program: the application object runs until it quits; the process
// ends with the emulation's exit status (2 after a termination signal).
// --help and --version print and end at once, without a window.
#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXApplication.h"
#include "host/kit/Alert.h"

namespace {

// A file named on the command line (or chosen in a file panel) that cannot
// be used: an alert with the reason, besides the message on standard error.
// On the emulation thread, which waits for the OK.
void AlertUnusableFile(const std::string& text) {
    (new BAlert("Qelo", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
        ->Go();
}

} // namespace

int main(int argc, char** argv) {
    if (PrintInformationOptions(argc, argv)) return 0;
    UnusableFileHook = AlertUnusableFile;
    ZXApplication* app = new ZXApplication();
    app->SetArguments(argc, argv);
    app->Run();
    const int status = app->ExitStatus();
    delete app;
    return status;
}
