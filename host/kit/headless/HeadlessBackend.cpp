// The headless backend: the interface thread's queue, windows in memory,
// fixed font metrics and questions answered from queues.
#include "host/kit/headless/Headless.h"

#include "host/kit/Alert.h"
#include "host/kit/FilePanel.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/KeyCodes.h"
#include "host/kit/Menu.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Plays the desktop without a screen: windows are Peer records in memory, posted work waits in a
// queue, and questions take their answers from queues filled beforehand. RunLoop alternates
// between firing due pulses and running one piece of posted work until QuitLoop; RunPending
// empties the queue without a loop. An alert, file panel or menu takes its next queued answer
// without waiting and is logged as a Question, so an answer has to be queued before its question
// comes up. The state is shared by the whole process under several mutexes, and window handlers,
// posted work and the observer are called with none of them held.
struct BWindow::Peer {
    BWindow* window;
    bool shown = false;
    bigtime_t pulseRate = 0;
    bigtime_t nextPulse = 0;
    int64 flushes = 0;
};

struct FilePanelAccess {
    static const BMessenger& Target(const BFilePanel* p) { return p->mTarget; }
    static const std::string& Title(const BFilePanel* p) { return p->mTitle; }
};

namespace {

// --- the interface thread ---------------------------------------------------------

std::mutex gLoopMutex;
std::condition_variable gLoopCv;
std::deque<std::function<void()>> gQueue;
bool gQuit = false;
std::thread::id gInterfaceThread;
bool gInterfaceThreadSet = false;

// Guards the list and the changing fields of the peers in it; a peer's window pointer is set once
// at creation, so ShowWindow reads it without the lock.
std::mutex gPeersMutex;
std::vector<BWindow::Peer*> gPeers;

// The first thread to create a window counts as the interface thread until RunLoop names its own;
// later calls change nothing.
void ClaimInterfaceThread() {
    std::lock_guard<std::mutex> guard(gLoopMutex);
    if (!gInterfaceThreadSet) {
        gInterfaceThread = std::this_thread::get_id();
        gInterfaceThreadSet = true;
    }
}

// Pulses that are due, and the time of the next one (0: none).
bigtime_t FirePulses() {
    // The due windows are collected under the lock and pulsed after it, because a pulse handler
    // may come back into SetPulseRate or PictureChanged, which take the same mutex.
    std::vector<BWindow*> due;
    bigtime_t next = 0;
    const bigtime_t now = system_time();
    {
        std::lock_guard<std::mutex> guard(gPeersMutex);
        for (BWindow::Peer* p : gPeers) {
            if (!p->shown || p->pulseRate <= 0) continue;
            if (p->nextPulse <= now) {
                due.push_back(p->window);
                // Counted from now and not from the missed time, so a late loop sends one pulse
                // and no burst: with a rate of 500000, a pulse due at 1000000 but seen at 1700000
                // is followed by one at 2200000.
                p->nextPulse = now + p->pulseRate;
            }
            // Taken after the rescheduling above, so a window that has just come due counts with
            // its new time.
            if (next == 0 || p->nextPulse < next) next = p->nextPulse;
        }
    }
    for (BWindow* w : due)
        w->DispatchPulse();
    return next;
}

// --- questions ----------------------------------------------------------------------

struct FileAnswer {
    bool choose;
    std::string path;
};

std::mutex gAnswersMutex;
std::deque<FileAnswer> gFileAnswers;
std::deque<int32> gAlertAnswers;
std::deque<std::string> gMenuAnswers;
std::vector<kit::headless::Question> gQuestions;
std::function<void(const kit::headless::Question&)> gObserver;

// Takes gAnswersMutex itself, so callers must have released it. The observer is copied and called
// outside the lock, which lets it queue answers; the question it is shown has already taken its
// own, so these serve later ones.
void Log(const kit::headless::Question& q) {
    std::function<void(const kit::headless::Question&)> observer;
    {
        std::lock_guard<std::mutex> guard(gAnswersMutex);
        gQuestions.push_back(q);
        observer = gObserver;
    }
    if (observer) observer(q);
}

kit::headless::Question NewQuestion(kit::headless::Question::Kind kind, const std::string& title) {
    kit::headless::Question q;
    q.kind = kind;
    q.title = title;
    return q;
}

std::mutex gRecordMutex;
std::deque<kit::backend::DrawRecord> gRecords;
// Record and SetWindowTitle drop the oldest entry beyond these limits, so long runs keep only the
// latest ones.
constexpr size_t kMaxRecords = 10000;
std::deque<std::string> gTitles; // under gRecordMutex
constexpr size_t kMaxTitles = 1000;

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// --- backend: interface thread ----------------------------------------------------

void kit::backend::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> guard(gLoopMutex);
        gQueue.push_back(std::move(fn));
    }
    gLoopCv.notify_all();
}

// False on every thread until one has been claimed by a first window or by RunLoop.
bool kit::backend::OnInterfaceThread() {
    std::lock_guard<std::mutex> guard(gLoopMutex);
    return gInterfaceThreadSet && gInterfaceThread == std::this_thread::get_id();
}

// The calling thread becomes the interface thread, even if another one created the first window.
void kit::backend::RunLoop() {
    {
        std::lock_guard<std::mutex> guard(gLoopMutex);
        gInterfaceThread = std::this_thread::get_id();
        gInterfaceThreadSet = true;
    }
    for (;;) {
        // Pulses are looked at before each piece of work, so a queue that never empties cannot
        // hold them back.
        const bigtime_t next = FirePulses();
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> guard(gLoopMutex);
            auto ready = [] { return gQuit || !gQueue.empty(); };
            if (next > 0) {
                // The time may have passed while the pulses ran; the wait is then zero and not
                // negative.
                const bigtime_t wait = std::max<bigtime_t>(0, next - system_time());
                gLoopCv.wait_for(guard, std::chrono::microseconds(wait), ready);
            } else {
                gLoopCv.wait(guard, ready);
            }
            // Quitting goes before queued work, which stays in the queue for a later RunLoop or
            // RunPending. The flag is cleared so that the loop can be run again; a QuitLoop that
            // came before RunLoop ends it on its first turn.
            if (gQuit) {
                gQuit = false;
                return;
            }
            // The wait ended because a pulse is due: go round to FirePulses.
            if (gQueue.empty()) continue;
            work = std::move(gQueue.front());
            gQueue.pop_front();
        }
        // Run without the lock, since the work may itself call Post or QuitLoop.
        work();
    }
}

void kit::backend::QuitLoop() {
    {
        std::lock_guard<std::mutex> guard(gLoopMutex);
        gQuit = true;
    }
    gLoopCv.notify_all();
}

// --- backend: windows -------------------------------------------------------------------

BWindow::Peer* kit::backend::NewWindow(BWindow* window) {
    ClaimInterfaceThread();
    auto* peer = new BWindow::Peer{window};
    std::lock_guard<std::mutex> guard(gPeersMutex);
    gPeers.push_back(peer);
    return peer;
}

void kit::backend::DeleteWindow(BWindow::Peer* peer) {
    if (!peer) return;
    {
        std::lock_guard<std::mutex> guard(gPeersMutex);
        // Taken off the list before it is freed, so that FirePulses and ShowWindow, which walk the
        // list under the lock, cannot meet a dead peer.
        gPeers.erase(std::remove(gPeers.begin(), gPeers.end(), peer), gPeers.end());
    }
    delete peer;
}

void kit::backend::ShowWindow(BWindow::Peer* peer, bool show) {
    {
        std::lock_guard<std::mutex> guard(gPeersMutex);
        peer->shown = show;
        // Showing or hiding starts a full pulse period anew, so a window hidden for long does not
        // pulse the moment it returns.
        peer->nextPulse = system_time() + peer->pulseRate;
    }
    BWindow* w = peer->window;
    if (show && !(w->Flags() & B_AVOID_FOCUS)) {
        // The active windows are collected first and told after the lock is released, as their
        // handlers may call the backend again. They lose the focus before the new window gets it,
        // so that two are not active at once.
        std::vector<BWindow*> others;
        {
            std::lock_guard<std::mutex> guard(gPeersMutex);
            for (BWindow::Peer* p : gPeers)
                if (p != peer && p->window->IsActive()) others.push_back(p->window);
        }
        for (BWindow* o : others)
            o->SystemActivated(false);
        w->SystemActivated(true);
    } else if (!show && w->IsActive()) {
        // Hiding the active window leaves the focus with nobody; no other window is activated in
        // its place.
        w->SystemActivated(false);
    }
}

void kit::backend::SetWindowTitle(BWindow::Peer*, const std::string& title) {
    std::lock_guard<std::mutex> guard(gRecordMutex);
    gTitles.push_back(title);
    if (gTitles.size() > kMaxTitles) gTitles.pop_front();
}

void kit::backend::SetWindowToolTip(BWindow::Peer*, const std::string&) {}

void kit::backend::MoveWindow(BWindow::Peer* peer, BPoint where) {
    // There is no window system to confirm the move, so the window is told at once that it has
    // happened; resizing and full screen work the same way.
    peer->window->SystemMoved(where);
}

void kit::backend::ResizeWindow(BWindow::Peer* peer, int32 w, int32 h) {
    peer->window->SystemResized(w, h);
}

void kit::backend::AddRecentFile(const std::string&, const std::string&) {}

std::vector<std::string> kit::backend::RecentFiles(size_t count) {
    return RecentFilesOfThisRun(count);
}

void kit::backend::SetFullScreen(BWindow::Peer* peer, bool fullScreen) {
    peer->window->SystemFullScreen(fullScreen);
}

// A rate of 0 or less stops the pulses, as FirePulses passes over such windows; otherwise the
// first one comes a full period from now.
void kit::backend::SetPulseRate(BWindow::Peer* peer, bigtime_t rate) {
    {
        std::lock_guard<std::mutex> guard(gPeersMutex);
        peer->pulseRate = rate;
        peer->nextPulse = system_time() + rate;
    }
    gLoopCv.notify_all();
}

void kit::backend::PictureChanged(BWindow::Peer* peer, const BRect&) {
    // Nothing is painted: the change is only counted, for FlushCount.
    std::lock_guard<std::mutex> guard(gPeersMutex);
    ++peer->flushes;
}

// --- backend: text -----------------------------------------------------------------

namespace {
// Counts characters by leaving out continuation bytes, those of the form 10xxxxxx: the two bytes
// C3 A9 count as one.
int32 Utf8Length(const char* text) {
    int32 n = 0;
    for (const char* p = text; *p; ++p)
        if ((uint8(*p) & 0xC0) != 0x80) ++n;
    return n;
}
} // namespace

float kit::backend::StringWidth(const BFont& font, const char* text) {
    // Each character is 0.6 of the font size wide, so layouts come out the same on every machine:
    // five characters at size 10 take 30.
    return 0.6f * font.Size() * float(Utf8Length(text));
}

void kit::backend::GetFontHeight(const BFont& font, font_height* height) {
    // Ascent and descent add up to the font size: at size 10 they are 8 and 2.
    height->ascent = 0.8f * font.Size();
    height->descent = 0.2f * font.Size();
    height->leading = 0;
}

void kit::backend::DrawString(BWindow::Picture&, const BRect&, const BFont&, rgb_color, const char*,
                              BPoint) {}

void kit::backend::Record(const DrawRecord& record) {
    std::lock_guard<std::mutex> guard(gRecordMutex);
    gRecords.push_back(record);
    if (gRecords.size() > kMaxRecords) gRecords.pop_front();
}

// --- backend: questions -------------------------------------------------------------

int32 kit::backend::RunAlert(BAlert* alert) {
    headless::Question q = NewQuestion(headless::Question::kAlert, alert->Title());
    q.text = alert->Text();
    for (int32 i = 0; i < alert->CountButtons(); ++i)
        q.choices.push_back(alert->ButtonLabel(i));
    {
        std::lock_guard<std::mutex> guard(gAnswersMutex);
        if (!gAlertAnswers.empty()) {
            q.answered = true;
            q.button = gAlertAnswers.front();
            gAlertAnswers.pop_front();
        }
    }
    // A queued number outside the buttons is still returned as it is, but the log then gets no
    // label for it.
    if (q.answered && q.button >= 0 && q.button < alert->CountButtons())
        q.answer = alert->ButtonLabel(q.button);
    Log(q);
    return q.button;
}

void kit::backend::ShowFilePanel(BFilePanel* panel) {
    const bool save = panel->PanelMode() == B_SAVE_PANEL;
    entry_ref dir;
    panel->GetPanelDirectory(&dir);
    headless::Question q =
        NewQuestion(save ? headless::Question::kSavePanel : headless::Question::kOpenPanel,
                    FilePanelAccess::Title(panel));
    // Read before the answer is applied, so the log shows the folder the panel opened in and not
    // the one it was left in.
    q.directory = dir.path;
    // With nothing queued the panel behaves as cancelled, with its folder unchanged.
    FileAnswer answer{false, {}};
    {
        std::lock_guard<std::mutex> guard(gAnswersMutex);
        if (!gFileAnswers.empty()) {
            answer = gFileAnswers.front();
            gFileAnswers.pop_front();
            q.answered = true;
        }
    }
    const BMessenger& target = FilePanelAccess::Target(panel);
    // A choice with an empty path falls through both branches and so amounts to a plain cancel.
    if (answer.choose && !answer.path.empty()) {
        const std::string path = kit::AbsolutePath(answer.path);
        entry_ref folder;
        get_ref_for_path(ParentOf(path).c_str(), &folder);
        if (save) {
            // A save is reported as folder and name apart: "/a/b" goes out as a ref to "/a" and
            // the name "b". Opening sends a ref to the file itself.
            BMessage m(B_SAVE_REQUESTED);
            m.AddRef("directory", &folder);
            m.AddString("name", path.substr(path.rfind('/') + 1).c_str());
            target.SendMessage(&m);
        } else {
            entry_ref file;
            get_ref_for_path(path.c_str(), &file);
            BMessage m(B_REFS_RECEIVED);
            m.AddRef("refs", &file);
            target.SendMessage(&m);
        }
        // The panel stays in the folder of the choice, so its next showing starts there.
        panel->SetPanelDirectory(&folder);
        q.answer = path;
    } else if (!answer.path.empty()) {
        // A cancel can carry a folder, as if the user had browsed there before closing the panel.
        panel->SetPanelDirectory(answer.path.c_str());
    }
    Log(q);
    // Sent whatever the answer was, and after the message of a choice, so a target gets the file
    // first and then the closing of the panel.
    target.SendMessage(B_CANCEL);
}

void kit::backend::HideFilePanel(BFilePanel*) {}
void kit::backend::DeleteFilePanel(BFilePanel*) {}

namespace {

// The items that can be chosen, submenus' as "Submenu/Item", each with its
// path; the marked ones' paths too.
void ListItems(const BPopUpMenu* menu, const std::string& prefix,
               std::vector<std::pair<std::string, BMenuItem*>>& items,
               std::vector<std::string>& marked) {
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        BMenuItem* item = menu->ItemAt(i);
        if (item->IsSeparator()) continue;
        const std::string path = prefix + item->Label();
        // An item with a submenu is not listed itself, only what lies below it, so its own label
        // cannot serve as an answer.
        if (item->Submenu()) {
            ListItems(item->Submenu(), path + "/", items, marked);
            continue;
        }
        items.emplace_back(path, item);
        if (item->IsMarked()) marked.push_back(path);
    }
}

} // namespace

void kit::backend::ShowMenu(const BPopUpMenu* menu, BPoint) {
    headless::Question q = NewQuestion(headless::Question::kMenu, menu->Name());
    std::vector<std::pair<std::string, BMenuItem*>> items;
    ListItems(menu, "", items, q.marked);
    for (const auto& item : items)
        q.choices.push_back(item.first);
    {
        std::lock_guard<std::mutex> guard(gAnswersMutex);
        if (!gMenuAnswers.empty()) {
            q.answer = gMenuAnswers.front();
            gMenuAnswers.pop_front();
            q.answered = true;
        }
    }
    // Logged before the item is invoked, so that questions the item raises come later in the log
    // than the menu.
    Log(q);
    if (!q.answered) return;
    // The answer must equal the whole path, submenu included. The first of several equal paths
    // wins; an answer that matches none is used up without invoking anything.
    for (const auto& item : items)
        if (item.first == q.answer) {
            item.second->Invoke();
            return;
        }
}

void kit::backend::CloseAllQuestions() {}

void kit::backend::ShowNotice(const std::string&) {}

// --- the test and batch interface ------------------------------------------------------

void kit::headless::QueueFileAnswer(const std::string& path) {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    gFileAnswers.push_back({true, path});
}

// An empty folder cancels without moving the panel.
void kit::headless::QueueFileCancel(const std::string& folder) {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    gFileAnswers.push_back({false, folder});
}

void kit::headless::QueueAlertAnswer(int32 button) {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    gAlertAnswers.push_back(button);
}

void kit::headless::QueueMenuAnswer(const std::string& label) {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    gMenuAnswers.push_back(label);
}

// Lets a test see whether its panels used up the answers it queued.
size_t kit::headless::PendingFileAnswers() {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    return gFileAnswers.size();
}

std::vector<kit::headless::Question> kit::headless::Questions() {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    return gQuestions;
}

void kit::headless::SetQuestionObserver(std::function<void(const Question&)> observer) {
    std::lock_guard<std::mutex> guard(gAnswersMutex);
    gObserver = std::move(observer);
}

namespace {
// As on the desktop, a key goes up with the bytes it went down with.
std::mutex gKeysMutex;
std::string gDownBytes[128];
} // namespace

void kit::headless::PressKey(BWindow* window, int32 rawKey) {
    // A modifier key only changes the modifier state; the window gets no key event from it.
    if (kit::ModifierForRawKey(rawKey)) {
        kit::SetModifierState(kit::ApplyModifierKey(modifiers(), rawKey, true));
        return;
    }
    const std::string bytes = kit::UsBytesForKey(rawKey, modifiers());
    // Keeps the index inside gDownBytes; keys outside 1 to 127 are still sent, but their bytes are
    // not remembered.
    if (rawKey > 0 && rawKey < 128) {
        std::lock_guard<std::mutex> guard(gKeysMutex);
        gDownBytes[rawKey] = bytes;
    }
    if (!bytes.empty())
        window->DispatchKey(true, bytes.c_str(), rawKey, modifiers(), kit::UsRawCharForKey(rawKey));
}

void kit::headless::ReleaseKey(BWindow* window, int32 rawKey) {
    if (kit::ModifierForRawKey(rawKey)) {
        kit::SetModifierState(kit::ApplyModifierKey(modifiers(), rawKey, false));
        return;
    }
    std::string bytes = kit::UsBytesForKey(rawKey, modifiers());
    if (rawKey > 0 && rawKey < 128) {
        std::lock_guard<std::mutex> guard(gKeysMutex);
        // The modifiers may have changed since the press: a letter pressed with Shift and released
        // after it goes up as the capital it went down as. Without remembered bytes, those for the
        // present modifiers are used.
        if (!gDownBytes[rawKey].empty()) bytes = gDownBytes[rawKey];
        // Cleared so that another release without a press does not reuse old bytes.
        gDownBytes[rawKey].clear();
    }
    if (!bytes.empty())
        window->DispatchKey(false, bytes.c_str(), rawKey, modifiers(),
                            kit::UsRawCharForKey(rawKey));
}

// Sends the caller's bytes as they are, without the modifier handling or the memory of PressKey
// and ReleaseKey.
void kit::headless::SendKey(BWindow* window, bool down, const char* bytes, int32 rawKey) {
    window->DispatchKey(down, bytes, rawKey, modifiers(), kit::UsRawCharForKey(rawKey));
}

void kit::headless::SetModifiers(uint32 state) {
    kit::SetModifierState(state);
}

// Runs the work on the calling thread, including what that work posts in turn, so a function that
// always posts itself again would keep this from returning. It fires no pulses and does not look
// at gQuit.
void kit::headless::RunPending() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> guard(gLoopMutex);
            if (gQueue.empty()) return;
            work = std::move(gQueue.front());
            gQueue.pop_front();
        }
        work();
    }
}

// Pulses the window whether or not it is shown or has a rate, and leaves its schedule alone.
void kit::headless::Pulse(BWindow* window) {
    window->DispatchPulse();
}

bool kit::headless::IsShown(const BWindow* window) {
    std::lock_guard<std::mutex> guard(gPeersMutex);
    return window->GetPeer() && window->GetPeer()->shown;
}

BWindow::Picture kit::headless::CopyPicture(BWindow* window) {
    // Stays a default picture when the window cannot be locked.
    BWindow::Picture copy;
    if (window->Lock()) {
        copy = window->GetPicture();
        window->Unlock();
    }
    return copy;
}

int64 kit::headless::FlushCount(const BWindow* window) {
    std::lock_guard<std::mutex> guard(gPeersMutex);
    return window->GetPeer() ? window->GetPeer()->flushes : 0;
}

std::vector<kit::backend::DrawRecord> kit::headless::DrawRecords() {
    std::lock_guard<std::mutex> guard(gRecordMutex);
    return {gRecords.begin(), gRecords.end()};
}

std::vector<std::string> kit::headless::WindowTitles() {
    std::lock_guard<std::mutex> guard(gRecordMutex);
    return {gTitles.begin(), gTitles.end()};
}

// The window titles, though under the same mutex, are kept.
void kit::headless::ClearDrawRecords() {
    std::lock_guard<std::mutex> guard(gRecordMutex);
    gRecords.clear();
}
