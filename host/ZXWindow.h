// The main window: the size of the scaled Spectrum display, holding the
// emulator view, and running the emulation core in its own thread.
//
// Shutdown: whichever way it starts, the emulation thread ends through the
// normal shutdown (Quit: the exit hooks, newest first). The quit key and
// signals run it on the emulation thread; closing this window, or the
// application quitting, asks the thread to run it at its next frame
// boundary (kill_thread; CheckEvents acts on it) and ends any file panel or
// alert it waits in. The display's exit hook, the last one, then asks this
// window to close again; now it waits for the thread to finish, passes its
// exit status to the application with the application's quit request, and
// closes.
//
// Threads: the window's thread (the interface thread) and the emulation
// thread. mInterlock keeps the end of the emulation thread (clearing
// mThread) and the window's handling of mThread apart. `location` is
// written here without a lock.
#pragma once

#include "host/kit/Window.h"

#include <string>

class ZXView;

class ZXWindow : public BWindow {
  public:
    ZXWindow(BPoint location, int32 argc, char** argv);
    ~ZXWindow() override;
    bool QuitRequested() override;
    void FrameMoved(BPoint newPosition) override;
    // The title: "Qelo", the name of the file loaded last, the tape SAVE
    // appends to ("SAVE to x.tap"), and the pause or the speed when not
    // normal (kMsgTitleChanged).
    void MessageReceived(BMessage* message) override;
    std::string TitleText() const;

    ZXView* View() const { return mpView; }
    thread_id EmulationThread() const { return mThread; }

  private:
    static status_t ThreadEntry(void* window);
    status_t Emulate();

    int32 mArgc;
    char** mpArgv; // the application's; not copied
    sem_id mInterlock = -1;
    thread_id mThread = -1;
    ZXView* mpView = nullptr;
    std::string mLastFile; // the name of the file loaded last, without its folder
    std::string mSaveTape; // the tape SAVE appends to, without its folder
};
