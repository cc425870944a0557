/*
 * Turns the asynchronous file panel into a blocking question. Go shows the panel and sleeps on a
 * semaphore while the looper's thread records the choice in mEntry, and the panel's closing
 * message wakes it. The folder survives from one dialog to the next in a static ref.
 */
#include "host/ZXFileDialog.h"

#include "config/ZXConfig.h"

#include <cstring>

entry_ref ZXFileDialog::smCurrentDirectory;

ZXFileDialog::ZXFileDialog(file_panel_mode mode, const char* title)
    : BLooper("File selection", B_NORMAL_PRIORITY, 100),
      mPanel(mode, nullptr, CurrentDirectory(), B_FILE_NODE, false, nullptr, nullptr, false, true),
      mSem(create_sem(0, "File selection")) {
    mPanel.SetTarget(BMessenger(this));
    mPanel.Window()->SetTitle(title);
}

ZXFileDialog::~ZXFileDialog() {
    // Stores the folder in the shared ref first; the setting changes only if that ref gives a
    // valid path.
    mPanel.GetPanelDirectory(CurrentDirectory());
    BPath path(CurrentDirectory());
    if (path.InitCheck() == B_OK && ZXConfig::smpConf)
        ZXConfig::smpConf->setCurrentDir(path.Path());
    if (mSem >= 0) delete_sem(mSem);
}

entry_ref* ZXFileDialog::CurrentDirectory() {
    static bool ready = false;
    if (!ready) {
        const std::string dir = ZXConfig::smpConf ? ZXConfig::smpConf->CurrentDir() : "";
        BPath path(dir.empty() ? nullptr : dir.c_str());
        if (path.InitCheck() == B_OK) get_ref_for_path(path.Path(), &smCurrentDirectory);
        // Set even when no folder was found, so the setting is consulted just once.
        ready = true;
    }
    return &smCurrentDirectory;
}

std::string ZXFileDialog::Go() {
    std::string result;
    // A new looper stays locked by its creating thread until Run, so Go must be called once, from
    // that thread.
    if (mSem >= 0 && IsLocked()) {
        Run();
        mPanel.Show();
        while (acquire_sem(mSem) == B_INTERRUPTED) {
        }
        BPath path;
        // A cancelled panel leaves mEntry unset, which yields the empty result.
        if (mEntry.InitCheck() == B_OK && mEntry.GetPath(&path) == B_OK) result = path.Path();
    }
    Lock();
    Quit();
    return result;
}

void ZXFileDialog::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_REFS_RECEIVED: {
        entry_ref ref;
        if (message->FindRef("refs", &ref) == B_OK) mEntry.SetTo(&ref);
        break;
    }
    case B_SAVE_REQUESTED: {
        entry_ref dir;
        const char* name = nullptr;
        if (message->FindRef("directory", &dir) == B_OK &&
            message->FindString("name", &name) == B_OK) {
            BDirectory directory(&dir);
            mEntry.SetTo(&directory, name);
        }
        break;
    }
    case B_CANCEL:
        // The panel sends this after a choice as well, so only here is the caller woken, with
        // mEntry already set.
        if (mSem >= 0) release_sem(mSem);
        break;
    default: BLooper::MessageReceived(message);
    }
}
