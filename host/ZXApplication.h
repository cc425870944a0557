// The application object: collects the command-line arguments, creates the
// settings record and the main window, installs the file types, shows and
// hides the keyboard window on 'tkbd' and the tape deck's window on 'tdck'
// (each made when first shown), shows the About box, and on destruction
// saves the settings (deleting the record).
//
// Threads: everything here runs on the application's (interface) thread.
#pragma once

#include "host/kit/Application.h"

#include <string>
#include <vector>

class ZXKeyboardWindow;
class ZXTapeWindow;
class ZXWindow;

class ZXApplication : public BApplication {
  public:
    ZXApplication();
    ~ZXApplication() override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void ReadyToRun() override;
    void ArgvReceived(int32 argc, char** argv) override;
    void AboutRequested() override;

    void CopyArgs(int32 count, char** vector);
    // The status the emulation thread ended with (0 when it did not run):
    // 0 after the quit key or a closed window, 2 after a signal, 1 after a
    // fatal error. main returns it.
    int ExitStatus() const { return mExitStatus; }

  private:
    ZXKeyboardWindow* MakeKeyboardWindow(); // the one there is, or a new one
    int32 mArgc = 0;
    // The copies of the arguments, and the vector over them that the
    // settings record reorders and cuts short (so it never owns them).
    std::vector<std::string> mArgs;
    char** mpArgv = nullptr;
    ZXKeyboardWindow* mpKeyboardWindow = nullptr;
    ZXTapeWindow* mpTapeWindow = nullptr;
    ZXWindow* mpMainWindow = nullptr;
    int mExitStatus = 0;
};

// The signature the application registers under.
constexpr const char* kQeloSignature = "application/x-vnd.mlw-qelo";
// The field of the main window's quit request to the application that
// carries the emulation thread's exit status.
constexpr const char* kExitStatusField = "status";
