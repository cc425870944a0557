// The program: the application object runs until it quits; the process
// ends with the emulation's exit status (2 after a termination signal).
// --help and --version print and end at once, without a window.
#include "config/ZXConfig.h"
#include "host/ZXApplication.h"

int main(int argc, char** argv) {
    if (PrintInformationOptions(argc, argv)) return 0;
    ZXApplication* app = new ZXApplication();
    app->SetArguments(argc, argv);
    app->Run();
    const int status = app->ExitStatus();
    delete app;
    return status;
}
