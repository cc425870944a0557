// The headless backend of the kit: windows without a display, for tests and
// the batch runner. Windows, their pictures and bitmaps live in memory; the
// application's loop (BApplication::Run) serves messages and pulses in real
// time on its thread; nothing is shown.
//
// What a desktop user would do is done through the calls below:
// - Questions (alerts, file panels, pop-up menus) take their answers from
//   queues filled in advance, one answer per question in order; a question
//   that finds its queue empty is cancelled (alert -1, panel cancelled, menu
//   dismissed). Every question is logged, and an observer may watch them.
// - Keys are delivered to a window's focus view exactly as the desktop
//   backend delivers them: modifier keys only change the modifier state (no
//   key event), other keys become KeyDown/KeyUp with the UTF-8 bytes a US
//   keyboard sends and the fields "key" and "modifiers". They are dispatched
//   on the calling thread, under the window's lock.
// - A window's picture (every pixel the views drew, border included) can be
//   copied out, and the drawing calls are recorded.
//
// Threads: every call may come from any thread; the answer queues, the log
// and the record have their own lock.
#pragma once

#include "host/kit/Backend.h"
#include "host/kit/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace kit::headless {

// --- questions ------------------------------------------------------------------

// The next file panel chooses this file (open: the file; save: its folder
// and name). A relative path is taken from the working directory. The panel
// is then left in the file's folder.
void QueueFileAnswer(const std::string& path);
// The next file panel is cancelled, left in the given folder ("" stays).
void QueueFileCancel(const std::string& leaveInFolder = "");
// The next alert answers with this button index.
void QueueAlertAnswer(int32 button);
// The next pop-up menu chooses the item with this label ("Submenu/Item" for
// an item of a submenu).
void QueueMenuAnswer(const std::string& label);
size_t PendingFileAnswers();

struct Question {
    enum Kind { kOpenPanel, kSavePanel, kAlert, kMenu } kind = kAlert;
    std::string title;                // panel or alert title, menu name
    std::string text;                 // alert text
    std::vector<std::string> choices; // alert buttons, menu labels ("Submenu/Item")
    std::vector<std::string> marked;  // the marked menu items' labels
    std::string directory;            // the folder a panel opened in
    bool answered = false;            // false: cancelled for want of an answer
    std::string answer;               // the path or label given ("" for cancel)
    int32 button = -1;                // the alert's answer
};
std::vector<Question> Questions();
// Called on the asking thread after each question has its outcome.
void SetQuestionObserver(std::function<void(const Question&)> observer);

// --- keyboard -----------------------------------------------------------------

// A key of the emulator's raw key numbering pressed or released. Modifier
// keys change modifiers() only; other keys reach the focus view with the
// bytes UsBytesForKey gives for the current modifier state (a release with
// the bytes of its press, as on the desktop).
void PressKey(BWindow* window, int32 rawKey);
void ReleaseKey(BWindow* window, int32 rawKey);
// A key event with explicit bytes (for characters a US keyboard lacks).
void SendKey(BWindow* window, bool down, const char* bytes, int32 rawKey);
void SetModifiers(uint32 state);

// --- service --------------------------------------------------------------------

// Serves the interface queue on the calling thread until it is empty (for
// tests that run no application loop).
void RunPending();
// Calls Pulse of the window's views now.
void Pulse(BWindow* window);
bool IsShown(const BWindow* window);
// Every title a window was given, oldest first (the last 1000, all windows).
std::vector<std::string> WindowTitles();

// --- pictures -------------------------------------------------------------------

// A copy of the window's picture (0x00RRGGBB pixels), taken under its lock.
BWindow::Picture CopyPicture(BWindow* window);
// Times the window's picture was handed to the window system (flushes).
int64 FlushCount(const BWindow* window);
// The drawing calls of the shared view code, oldest first (the last 10000).
std::vector<backend::DrawRecord> DrawRecords();
void ClearDrawRecords();

} // namespace kit::headless
