/*
 * Holds a file panel's target, title and folder, and leaves showing, hiding and deleting the panel
 * to the backend. The code here takes mDirectoryMutex for each access to the folder.
 */
#include "host/kit/FilePanel.h"

#include "host/kit/Alert.h"
#include "host/kit/Backend.h"

#include <unistd.h>

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool, BMessage*, BRefFilter*, bool, bool)
    : mMode(mode), mNodeFlavors(nodeFlavors) {
    if (target) mTarget = *target;
    SetPanelDirectory(directory);
}

BFilePanel::~BFilePanel() {
    kit::backend::DeleteFilePanel(this);
}

void BFilePanel::Show() {
    // The panel does not open in this case, but B_CANCEL still goes out, so a target waiting for
    // the close is not left waiting.
    if (QuestionsClosed()) {
        mTarget.SendMessage(B_CANCEL);
        return;
    }
    kit::backend::ShowFilePanel(this);
}

void BFilePanel::Hide() {
    kit::backend::HideFilePanel(this);
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory) {
    std::lock_guard<std::mutex> guard(mDirectoryMutex);
    if (directory && !directory->path.empty()) {
        mDirectory = *directory;
    } else {
        char cwd[4096];
        mDirectory.path = getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
}

void BFilePanel::SetPanelDirectory(const char* directory) {
    entry_ref ref;
    // A null or empty string leaves ref unset, which makes the overload called next choose the
    // working directory, or "/" if that cannot be read.
    if (directory) get_ref_for_path(directory, &ref);
    SetPanelDirectory(&ref);
}

void BFilePanel::GetPanelDirectory(entry_ref* directory) const {
    if (!directory) return;
    std::lock_guard<std::mutex> guard(mDirectoryMutex);
    *directory = mDirectory;
}

void BFilePanel::PanelWindow::SetTitle(const char* title) {
    mPanel->mTitle = title ? title : "";
}

const char* BFilePanel::PanelWindow::Title() const {
    return mPanel->mTitle.c_str();
}
