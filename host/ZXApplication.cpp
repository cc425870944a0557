#include "host/ZXApplication.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXKeyboardWindow.h"
#include "host/ZXMime.h"
#include "host/ZXTapeWindow.h"
#include "host/ZXView.h"
#include "host/ZXWindow.h"
#include "host/kit/Alert.h"
#include "host/kit/Entry.h"

#include <cstdlib>
#include <cstring>

ZXApplication::ZXApplication() : BApplication(kQeloSignature) {
    char name[] = "Qelo";
    char* vector[] = {name, nullptr};
    CopyArgs(1, vector);
}

ZXApplication::~ZXApplication() {
    delete ZXConfig::smpConf; // writes the settings file
    ZXConfig::smpConf = nullptr;
    CopyArgs(0, nullptr);
}

void ZXApplication::CopyArgs(int32 count, char** vector) {
    delete[] mpArgv;
    mpArgv = nullptr;
    mArgs.clear();
    mArgc = 0;
    if (!vector) return;
    for (int32 i = 0; i < count; ++i)
        mArgs.emplace_back(vector[i] ? vector[i] : "");
    mpArgv = new char*[count + 1];
    for (int32 i = 0; i < count; ++i)
        mpArgv[i] = mArgs[size_t(i)].data();
    mpArgv[count] = nullptr;
    mArgc = count;
}

void ZXApplication::ArgvReceived(int32 argc, char** argv) {
    CopyArgs(argc, argv);
}

void ZXApplication::ReadyToRun() {
    // Every file the emulation opens gets its desktop file type.
    ZXMimeTypes::TagOpenedFiles();
    // The application directory: the folder of the running executable.
    BPath appDir;
    app_info info;
    BEntry entry, parent;
    const bool haveDir = GetAppInfo(&info) == B_OK && entry.SetTo(&info.ref) == B_OK &&
                         entry.GetParent(&parent) == B_OK && parent.GetPath(&appDir) == B_OK;
    ZXConfig::smpConf = new ZXConfig(mArgc, mpArgv, haveDir ? appDir.Path() : nullptr);
    ZXConfig& conf = *ZXConfig::smpConf;

    mpKeyboardWindow = new ZXKeyboardWindow(conf.kbdLocation, conf.kbdSize, new ZXKeyboardView,
                                            "ZX Spectrum Keyboard");
    // A window starts locked by the thread that made it; a hidden one is
    // started too, so that it does not stay locked by this thread (which
    // would order its lock before every lock this thread takes later).
    if (conf.kbdShown)
        mpKeyboardWindow->Show();
    else
        mpKeyboardWindow->Run();

    ZXWindow* window = new ZXWindow(conf.location, mArgc, mpArgv);
    mpTapeWindow = new ZXTapeWindow(conf.location + BPoint(40, 40));
    mpTapeWindow->View()->SetTarget(window);
    window->Show();

    ZXMimeTypes::Install();
}

void ZXApplication::MessageReceived(BMessage* message) {
    if (message->what == kCmdTapeWindow) {
        if (mpTapeWindow && mpTapeWindow->Lock()) {
            if (mpTapeWindow->IsHidden())
                mpTapeWindow->Show();
            else
                mpTapeWindow->Hide();
            mpTapeWindow->Unlock();
        }
        return;
    }
    if (message->what != kCmdToggleKeyboard) {
        BApplication::MessageReceived(message);
        return;
    }
    if (mpKeyboardWindow && mpKeyboardWindow->Lock()) {
        if (mpKeyboardWindow->IsHidden()) {
            mpKeyboardWindow->Show();
            ZXConfig::smpConf->kbdShown = true;
        } else {
            mpKeyboardWindow->Hide();
            ZXConfig::smpConf->kbdShown = false;
        }
        mpKeyboardWindow->Unlock();
    }
}

void ZXApplication::AboutRequested() {
    (new BAlert("About Qelo",
                "Qelo\n"
                "A ZX Spectrum emulator for Linux: the 48K, the 128K and the +3.\n"
                "Version " QELO_VERSION "\n\n"
                "Licence: GNU General Public License, version 2 or later.\n"
                "A fresh install boots OpenSE BASIC, the free Spectrum ROM by Source\n"
                "Solutions, Inc. and Nine Tiles Networks Ltd (GPL 2 or later).",
                "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
        ->Go();
}

bool ZXApplication::QuitRequested() {
    if (const BMessage* m = CurrentMessage()) {
        int32 status = 0;
        if (m->FindInt32(kExitStatusField, &status) == B_OK) mExitStatus = status;
    }
    if (mpKeyboardWindow && mpKeyboardWindow->Lock()) mpKeyboardWindow->Quit();
    mpKeyboardWindow = nullptr;
    if (mpTapeWindow && mpTapeWindow->Lock()) mpTapeWindow->Quit();
    mpTapeWindow = nullptr;
    return BApplication::QuitRequested();
}
