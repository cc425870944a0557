// The seam between the kit's shared classes and its two backends: the
// desktop (host/kit/gtk) and the headless one (host/kit/headless). Only kit
// code includes this; each backend defines every function.
#pragma once

#include "host/kit/Font.h"
#include "host/kit/Rect.h"
#include "host/kit/SupportDefs.h"
#include "host/kit/Window.h"

#include <functional>
#include <string>
#include <vector>

class BAlert;
class BFilePanel;
class BPopUpMenu;
class BView;

namespace kit::backend {

// The interface thread's work queue: fn runs later on the interface thread,
// in the order posted (never at once, also when posted from that thread).
void Post(std::function<void()> fn);
bool OnInterfaceThread();
// Makes the calling thread the interface thread and serves the queue (and
// the window system) until QuitLoop.
void RunLoop();
void QuitLoop();

// Window system peers. Any thread; the backend hands the work to the
// interface thread where it must.
BWindow::Peer* NewWindow(BWindow* window);
void DeleteWindow(BWindow::Peer* peer);
void ShowWindow(BWindow::Peer* peer, bool show);
void SetWindowTitle(BWindow::Peer* peer, const std::string& title);
void SetWindowToolTip(BWindow::Peer* peer, const std::string& text);
void MoveWindow(BWindow::Peer* peer, BPoint where);
void ResizeWindow(BWindow::Peer* peer, int32 pixelWidth, int32 pixelHeight);
void SetPulseRate(BWindow::Peer* peer, bigtime_t rate);
void SetFullScreen(BWindow::Peer* peer, bool fullScreen);
// The rectangle (window pixels, inclusive) of the window's picture changed.
void PictureChanged(BWindow::Peer* peer, const BRect& rect);

// The desktop's recent files (Recent.h).
void AddRecentFile(const std::string& path, const std::string& mimeType);
std::vector<std::string> RecentFiles(size_t count);
// The files added in this process, newest first, each once (shared code).
std::vector<std::string> RecentFilesOfThisRun(size_t count);

// Text.
float StringWidth(const BFont& font, const char* text);
void GetFontHeight(const BFont& font, font_height* height);
// Draws into the window's picture (window locked), clipped to the rectangle
// of window pixels.
void DrawString(BWindow::Picture& picture, const BRect& clip, const BFont& font, rgb_color color,
                const char* text, BPoint baseline);

// Questions. RunAlert blocks the caller until the alert is answered (-1:
// closed). The file panel calls come from BFilePanel (any thread).
int32 RunAlert(BAlert* alert);
void ShowFilePanel(BFilePanel* panel);
void HideFilePanel(BFilePanel* panel);
void DeleteFilePanel(BFilePanel* panel);
void ShowMenu(const BPopUpMenu* menu, BPoint screenWhere);
void ShowNotice(const std::string& text);
void CloseAllQuestions();

// What the shared drawing code did, for the headless backend's record.
struct DrawRecord {
    enum Kind { kDraw, kFillRect, kDrawBitmap, kDrawString } kind;
    const BView* view;
    BRect source;      // bitmap rectangle (kDrawBitmap)
    BRect destination; // view coordinates
    rgb_color color;   // fill and text colour
    std::string text;
};
void Record(const DrawRecord& record);

} // namespace kit::backend

namespace kit {
// Sets the state modifiers() reports (backends).
void SetModifierState(uint32 state);
} // namespace kit
