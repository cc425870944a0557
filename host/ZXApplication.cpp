/*
 * Starts the emulator's desktop side, passes requests to its windows and closes the extra ones at
 * the end. Arguments are copied as they arrive, and ReadyToRun turns them into the global settings
 * object, which the windows are then built from. The keyboard and tape windows are made on demand
 * and afterwards only shown or hidden by messages. QuitRequested picks up the exit status and
 * closes those two windows; the destructor deletes the settings last, which saves them.
 */
#include "host/ZXApplication.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/SettingsPoint.h"
#include "host/ZXKeyboardWindow.h"
#include "host/ZXMime.h"
#include "host/ZXTapeWindow.h"
#include "host/ZXView.h"
#include "host/ZXWindow.h"
#include "host/kit/Alert.h"
#include "host/kit/Entry.h"
#include "host/kit/Window.h"

#include <cstdlib>
#include <cstring>

// Sets a default argument list holding just the program name, so ReadyToRun has a valid one even
// if ArgvReceived is not called.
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

// Replaces the stored arguments with copies, so the caller's strings need not outlive the call.
// The old ones are freed first, so vector must not be mpArgv itself. A null vector just clears
// them.
void ZXApplication::CopyArgs(int32 count, char** vector) {
    delete[] mpArgv;
    mpArgv = nullptr;
    mArgs.clear();
    mArgc = 0;
    if (!vector) return;
    for (int32 i = 0; i < count; ++i)
        mArgs.emplace_back(vector[i] ? vector[i] : "");
    mpArgv = new char*[count + 1];
    // Pointers are taken only once mArgs is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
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
    // Each step needs the result of the one before, and the chain stops at the first failure; the
    // settings then get a null folder.
    const bool haveDir = GetAppInfo(&info) == B_OK && entry.SetTo(&info.ref) == B_OK &&
                         entry.GetParent(&parent) == B_OK && parent.GetPath(&appDir) == B_OK;
    // Must come before the windows, which take their positions from the settings.
    ZXConfig::smpConf = new ZXConfig(mArgc, mpArgv, haveDir ? appDir.Path() : nullptr);
    ZXConfig& conf = *ZXConfig::smpConf;

    // The keyboard and tape deck windows are made when first shown: hidden,
    // they would hold their pictures (and the keyboard's decoded image)
    // and delay the main window for nothing.
    if (conf.kbdShown) MakeKeyboardWindow()->Show();

    mpMainWindow = new ZXWindow(ToBPoint(conf.location), mArgc, mpArgv);
    mpMainWindow->Show();

    // The file types are installed once the window is on the screen (the
    // first time, that starts update-mime-database).
    kit::AddFirstMapObserver([] { ZXMimeTypes::Install(); });
}

// Needs the settings to exist, as position and size come from them. Later calls return the same
// window.
ZXKeyboardWindow* ZXApplication::MakeKeyboardWindow() {
    // A window starts locked by the thread that made it, until it is shown
    // or run.
    if (!mpKeyboardWindow)
        mpKeyboardWindow = new ZXKeyboardWindow(ToBPoint(ZXConfig::smpConf->kbdLocation),
                                                ToBPoint(ZXConfig::smpConf->kbdSize),
                                                new ZXKeyboardView, "ZX Spectrum Keyboard");
    return mpKeyboardWindow;
}

void ZXApplication::MessageReceived(BMessage* message) {
    if (message->what == kCmdTapeWindow) {
        if (!mpTapeWindow && ZXConfig::smpConf) {
            // Opens 40 units right of and below the main window's saved position.
            const BPoint location = ToBPoint(ZXConfig::smpConf->location) + BPoint(40, 40);
            mpTapeWindow = new ZXTapeWindow(location);
            mpTapeWindow->View()->SetTarget(mpMainWindow);
        }
        if (mpTapeWindow && mpTapeWindow->Lock()) {
            // A window just made is still hidden, so the request that creates it also shows it.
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
    // The first request makes and shows the window, then returns; going on to the toggle below
    // would hide it again.
    if (!mpKeyboardWindow && ZXConfig::smpConf) {
        MakeKeyboardWindow()->Show();
        ZXConfig::smpConf->kbdShown = true;
        return;
    }
    if (mpKeyboardWindow && mpKeyboardWindow->Lock()) {
        if (mpKeyboardWindow->IsHidden()) {
            mpKeyboardWindow->Show();
            // Kept in the settings, so the next start shows the keyboard again if it was open.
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

// A quit message may carry an exit status; without one, mExitStatus keeps its value.
bool ZXApplication::QuitRequested() {
    if (const BMessage* m = CurrentMessage()) {
        int32 status = 0;
        if (m->FindInt32(kExitStatusField, &status) == B_OK) mExitStatus = status;
    }
    // Quit is called with the window locked and ends it, so no Unlock follows. The pointer is
    // cleared so that no later message reaches a window that is gone.
    if (mpKeyboardWindow && mpKeyboardWindow->Lock()) mpKeyboardWindow->Quit();
    mpKeyboardWindow = nullptr;
    if (mpTapeWindow && mpTapeWindow->Lock()) mpTapeWindow->Quit();
    mpTapeWindow = nullptr;
    return BApplication::QuitRequested();
}
