#include "host/ZXWindow.h"

#include "config/ZXConfig.h"
#include "core/fileuse.h"
#include "host/PictureDump.h"
#include "host/SettingsPoint.h"
#include "host/ZXApplication.h"
#include "host/ZXAudio.h"
#include "host/ZXDisplay.h"
#include "host/ZXMime.h"
#include "host/ZXView.h"
#include "host/kit/Alert.h"
#include "host/kit/Recent.h"
#include "machine/screen.h"
#include "session/main.h"
#include "session/pacing.h"

#include <atomic>

namespace {

// The main window, for the file-use observer (one main window a process).
std::atomic<ZXWindow*> gMainWindow{nullptr};

// A file the user loaded or inserted: named in the title, added to the
// desktop's recent files.
void FileUsed(const char* path, int fileType) {
    kit::AddRecentFile(path, ZXMimeTypes::MimeTypeFor(path, fileType));
    if (ZXWindow* window = gMainWindow.load()) {
        BMessage message(kMsgTitleChanged);
        message.AddString(kTitleFileField, path);
        window->PostMessage(&message);
    }
}

// The tape the run's SAVEs append to: named in the title.
void SaveTapeChosen(const char* path) {
    if (ZXWindow* window = gMainWindow.load()) {
        BMessage message(kMsgTitleChanged);
        message.AddString(kTitleSaveTapeField, path);
        window->PostMessage(&message);
    }
}

// The name without its folder; a folder's own name (the path ends in '/')
// keeps its '/'.
std::string BaseName(const std::string& path) {
    const size_t end = path.size() > 1 && path.back() == '/' ? path.size() - 1 : path.size();
    const size_t slash = end ? path.rfind('/', end - 1) : std::string::npos;
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// The picture: the 256 x 192 screen in its border, a pixel per Spectrum pixel.
constexpr int32 kPictureWidth = 316, kPictureHeight = 252;

BRect FrameAt(BPoint location) {
    return BRect(location, location + BPoint(kPictureWidth - 1, kPictureHeight - 1));
}

} // namespace

ZXWindow::ZXWindow(BPoint location, int32 argc, char** argv)
    : BWindow(FrameAt(location), "Qelo", B_TITLED_WINDOW, B_SCALED_PICTURE, B_CURRENT_WORKSPACE),
      mArgc(argc), mpArgv(argv) {
    // Opens `scale` times the picture's size; the user may resize it.
    const int32 scale = ZXConfig::smpConf->scale;
    ResizeTo(float(scale * kPictureWidth - 1), float(scale * kPictureHeight - 1));
    SetPulseRate(100000);
    gMainWindow = this;
    DumpPicturesOf(this); // F10 with a .png name
    SetFileUseObserver(FileUsed);
    SetSaveTapeObserver(SaveTapeChosen);
    // A termination signal ends a file panel or alert the emulation waits in.
    SetSignalObserver([] { CloseAllQuestions(); });
    mpView = new ZXView(Bounds(), "Qelo view");
    AddChild(mpView);
    InitScreen(*mpView);
    // The machine's sound goes to the loudspeaker while `sound` is on.
    SoundAddSink(&ZXAudio::Output());
    mInterlock = create_sem(1, "Emulator interlock");
    if (mInterlock < 0) return; // the window works, but no emulation runs
    mThread = spawn_thread(ThreadEntry, "Emulation", B_NORMAL_PRIORITY, this);
    if (mThread >= 0 && resume_thread(mThread) < 0) {
        kill_thread(mThread);
        mThread = -1;
    }
    if (mThread < 0) {
        delete_sem(mInterlock);
        mInterlock = -1;
    }
}

ZXWindow::~ZXWindow() {
    DumpPicturesOf(nullptr);
    ZXWindow* self = this;
    gMainWindow.compare_exchange_strong(self, nullptr);
}

status_t ZXWindow::ThreadEntry(void* window) {
    return static_cast<ZXWindow*>(window)->Emulate();
}

status_t ZXWindow::Emulate() {
    zx_main(mArgc, mpArgv); // ends the thread itself through Quit
}

bool ZXWindow::QuitRequested() {
    const BMessage* message = CurrentMessage();
    const bool ended = message && message->GetBool(kEmulationEndedField, false);
    status_t status = 0;
    if (mInterlock >= 0) {
        while (acquire_sem(mInterlock) == B_INTERRUPTED) {
        }
        if (mThread >= 0) {
            if (!ended) {
                // Closed by the user or the desktop: the emulation runs its
                // normal shutdown at its next frame boundary, and its last
                // exit hook asks again.
                kill_thread(mThread);
                WakePacing();
                CloseAllQuestions();
                release_sem(mInterlock);
                return false;
            }
            wait_for_thread(mThread, &status);
            mThread = -1;
        }
        release_sem(mInterlock);
        delete_sem(mInterlock);
        mInterlock = -1;
    }
    BMessage quit(B_QUIT_REQUESTED);
    quit.AddInt32(kExitStatusField, status);
    if (be_app) be_app->PostMessage(&quit);
    return true;
}

std::string ZXWindow::TitleText() const {
    std::string title = "Qelo";
    if (!mLastFile.empty()) title += " — " + mLastFile;
    if (!mSaveTape.empty()) title += " — SAVE to " + mSaveTape;
    if (Paused())
        title += " (paused)";
    else if (PacingSpeed() == 0)
        title += " (unlimited speed)";
    else if (PacingSpeed() != 1)
        title += " (" + std::to_string(PacingSpeed()) + "× speed)";
    return title;
}

void ZXWindow::MessageReceived(BMessage* message) {
    if (message->what != kMsgTitleChanged) {
        BWindow::MessageReceived(message);
        return;
    }
    if (const char* file = nullptr; message->FindString(kTitleFileField, &file) == B_OK && file)
        mLastFile = BaseName(file);
    if (const char* tape = nullptr; message->FindString(kTitleSaveTapeField, &tape) == B_OK && tape)
        mSaveTape = BaseName(tape);
    SetTitle(TitleText().c_str());
}

void ZXWindow::FrameMoved(BPoint newPosition) {
    if (ZXConfig::smpConf) ZXConfig::smpConf->location = ToSettingsPoint(newPosition);
}
