// The file selection dialog: the kit's file panel on a looper of its own, so
// that the calling thread (the emulation thread) can block until the panel
// closes while the looper's thread takes the panel's messages. The panel
// opens in the folder where the previous one was left, which is kept in
// smCurrentDirectory and in the setting `currentDir`.
//
// Threads: the caller of Go waits on mSem; mEntry is written by the looper's
// thread before it releases mSem and read by the caller after acquiring it.
// Only one dialog is open at a time (its only caller waits for it), so the
// static directory needs no lock; setCurrentDir takes the settings' lock.
#pragma once

#include "host/kit/Entry.h"
#include "host/kit/FilePanel.h"
#include "host/kit/Looper.h"

#include <string>

class ZXFileDialog : public BLooper {
  public:
    // mode: B_OPEN_PANEL (one existing plain file) or B_SAVE_PANEL (a folder
    // and a new name); the title is the question shown to the user.
    ZXFileDialog(file_panel_mode mode, const char* title);
    // Remembers the folder the panel was left in.
    ~ZXFileDialog() override;
    void MessageReceived(BMessage* message) override;
    // Only Go ends the dialog.
    bool QuitRequested() override { return false; }

    // Shows the panel and waits for it to close. Returns the chosen path,
    // empty for none. Quits the looper, which deletes this object.
    std::string Go();

    // The remembered folder, set from `currentDir` on the first call.
    static entry_ref* CurrentDirectory();

  private:
    BFilePanel mPanel;
    BEntry mEntry;
    sem_id mSem;
    static entry_ref smCurrentDirectory;
};
