// The file panel: lets the user choose one file. It sends its outcome to
// the target looper: B_REFS_RECEIVED with the chosen file in "refs" (open
// mode; only plain files can be chosen), or B_SAVE_REQUESTED with the folder
// in "directory" and the typed name in "name" (save mode; replacing an
// existing file is confirmed first). Then, every time it closes, whatever
// the outcome, it sends B_CANCEL. It remembers the folder it was left in.
//
// Show and Hide may be called from any thread; the panel never blocks the
// caller (the caller waits for the messages if it wants to).
#pragma once

#include "host/kit/Entry.h"
#include "host/kit/Looper.h"

#include <mutex>
#include <string>

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };

enum : uint32 {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
};

class BRefFilter;

class BFilePanel {
  public:
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
               const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
               bool allowMultipleSelection = true, BMessage* message = nullptr,
               BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    ~BFilePanel();
    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

    void Show();
    // Closes the panel as if cancelled (it sends B_CANCEL).
    void Hide();

    // The panel's window, for its title.
    class PanelWindow {
      public:
        void SetTitle(const char* title);
        const char* Title() const;
        bool Lock() { return true; }
        void Unlock() {}

      private:
        friend class BFilePanel;
        explicit PanelWindow(BFilePanel* panel) : mPanel(panel) {}
        BFilePanel* mPanel;
    };
    PanelWindow* Window() { return &mWindow; }

    file_panel_mode PanelMode() const { return mMode; }
    void SetTarget(BMessenger target) { mTarget = target; }
    void SetPanelDirectory(const entry_ref* directory);
    void SetPanelDirectory(const char* directory);
    // The folder the panel shows, or was left in after it closed.
    void GetPanelDirectory(entry_ref* directory) const;

    struct Peer;

  private:
    friend class PanelWindow;
    friend struct FilePanelAccess;
    file_panel_mode mMode;
    BMessenger mTarget;
    uint32 mNodeFlavors;
    std::string mTitle;
    entry_ref mDirectory;
    mutable std::mutex mDirectoryMutex; // the backend sets it when the panel closes
    PanelWindow mWindow{this};
    Peer* mPeer = nullptr;
};
