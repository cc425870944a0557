// The application: the looper of the interface thread. Run makes the calling
// thread the interface thread, delivers the command-line arguments
// (ArgvReceived, only when there are more than the program name), then
// ReadyToRun, then serves the application's and every window's messages and
// the window system's events until Quit.
#pragma once

#include "host/kit/Entry.h"
#include "host/kit/Looper.h"

#include <vector>

class BWindow;

struct app_info {
    entry_ref ref; // the running executable
    std::string signature;
};

class BApplication : public BLooper {
  public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    // The arguments Run hands to ArgvReceived; main passes its own. Without
    // this call the process's command line is used.
    void SetArguments(int argc, const char* const* argv);

    thread_id Run() override;
    void Quit() override;
    // Asks every window in turn; true when all of them quit.
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message) override;

    virtual void ReadyToRun() {}
    virtual void ArgvReceived(int32 argc, char** argv);
    virtual void AboutRequested() {}

    status_t GetAppInfo(app_info* info) const;

    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

  private:
    std::string mSignature;
    std::vector<std::string> mArguments;
    bool mArgumentsSet = false;
};

extern BApplication* be_app;
