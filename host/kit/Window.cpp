/*
 * Keeps each window's frame, pixel picture and child views, and carries events from the window
 * system to them. Events enter through the Dispatch and System methods, which lock the window and
 * call its hooks or post it a message. Drawing only changes the picture: PictureChanged gathers
 * the touched area in mChanged, and FlushPicture, also run by LastUnlock, hands it to the backend.
 * A view's request to redraw is posted as a job that looks its window up again by token in the
 * shared list of windows.
 */
#include "host/kit/Window.h"

#include "host/kit/Application.h"
#include "host/kit/Backend.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/View.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Guards gWindows and is held only while the list is read or changed. No window is locked under
// it, so a thread that holds a window's lock can still ask for CountWindows or WindowAt.
std::mutex gWindowsMutex;
std::vector<BWindow*> gWindows; // in creation order

window_look LookOf(window_type type) {
    switch (type) {
    case B_MODAL_WINDOW: return B_MODAL_WINDOW_LOOK;
    case B_DOCUMENT_WINDOW: return B_DOCUMENT_WINDOW_LOOK;
    case B_BORDERED_WINDOW: return B_BORDERED_WINDOW_LOOK;
    case B_FLOATING_WINDOW: return B_FLOATING_WINDOW_LOOK;
    default: return B_TITLED_WINDOW_LOOK;
    }
}

// Only modal and floating windows have a feel of their own; document and bordered ones differ from
// a titled window in look alone.
window_feel FeelOf(window_type type) {
    switch (type) {
    case B_MODAL_WINDOW: return B_MODAL_APP_WINDOW_FEEL;
    case B_FLOATING_WINDOW: return B_FLOATING_APP_WINDOW_FEEL;
    default: return B_NORMAL_WINDOW_FEEL;
    }
}

// Turns an inclusive extent into a count of pixels: 639 gives 640. The minimum of 1 keeps the
// picture from being empty, even for an inverted frame.
int32 PixelsOf(float extent) {
    return std::max<int32>(1, int32(std::lround(extent)) + 1);
}

} // namespace

int32 BApplication::CountWindows() const {
    std::lock_guard<std::mutex> guard(gWindowsMutex);
    return int32(gWindows.size());
}

// The mutex covers the lookup only, so the pointer is good just as long as the window is not
// deleted.
BWindow* BApplication::WindowAt(int32 index) const {
    std::lock_guard<std::mutex> guard(gWindowsMutex);
    return index >= 0 && index < int32(gWindows.size()) ? gWindows[index] : nullptr;
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title, 200, ServedByInterfaceThread{}) {
    Init(frame, title, LookOf(type), FeelOf(type), flags);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32)
    : BLooper(title, 200, ServedByInterfaceThread{}) {
    Init(frame, title, look, feel, flags);
}

void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel,
                   uint32 flags) {
    mFrame = frame;
    mTitle = title ? title : "";
    mLook = look;
    mFeel = feel;
    mFlags = flags;
    mPicture.width = PixelsOf(frame.Width());
    mPicture.height = PixelsOf(frame.Height());
    mPicture.pixels.assign(size_t(mPicture.width) * mPicture.height, 0);
    {
        std::lock_guard<std::mutex> guard(gWindowsMutex);
        gWindows.push_back(this);
    }
    // The peer is made last, when the frame, title, flags and picture the backend may ask for are
    // in place.
    mPeer = kit::backend::NewWindow(this);
}

// Leaves the list first, so a redraw still waiting finds no window. The window owns its children
// and deletes them here.
BWindow::~BWindow() {
    {
        std::lock_guard<std::mutex> guard(gWindowsMutex);
        gWindows.erase(std::remove(gWindows.begin(), gWindows.end(), this), gWindows.end());
    }
    kit::backend::DeleteWindow(mPeer);
    mPeer = nullptr;
    // Walks a copy, as a hook may change the list. Clearing mWindow before the delete keeps ~BView
    // from calling RemoveChild, which would run DetachedFromWindow a second time.
    for (BView* v : std::vector<BView*>(mChildren)) {
        v->DetachedFromWindow();
        v->mWindow = nullptr;
        delete v;
    }
    mChildren.clear();
}

thread_id BWindow::Run() {
    // Remembered so that a later Show does not run the looper again.
    mStarted = true;
    return BLooper::Run();
}

void BWindow::Show() {
    const bool first = !mStarted;
    if (!Lock()) return;
    // Must be cleared before the Unlock below, because FlushPicture discards the changes of a
    // hidden window. For the same reason all views are redrawn here: what was drawn while hidden
    // never reached the backend.
    mHidden = false;
    kit::backend::ShowWindow(mPeer, true);
    DrawViews(Bounds());
    Unlock();
    if (first) Run();
}

void BWindow::Hide() {
    if (!Lock()) return;
    mHidden = true;
    kit::backend::ShowWindow(mPeer, false);
    Unlock();
}

void BWindow::Activate(bool active) {
    // A window that avoids the focus can still be deactivated.
    if (active && (mFlags & B_AVOID_FOCUS)) return;
    SystemActivated(active);
}

void BWindow::AddChild(BView* view) {
    // A view that already has a window is ignored; remove it from there first.
    if (!view || view->mWindow) return;
    // Set before the hook, so AttachedToWindow can use Window(). A hidden window needs no redraw
    // here, since Show draws everything.
    view->mWindow = this;
    mChildren.push_back(view);
    view->AttachedToWindow();
    if (!mHidden) view->Invalidate();
}

// Does not delete the view: it belongs to the caller afterwards. The hook runs while the view
// still has its window, and must leave the list of children alone because the iterator is used
// after it.
bool BWindow::RemoveChild(BView* view) {
    auto it = std::find(mChildren.begin(), mChildren.end(), view);
    if (it == mChildren.end()) return false;
    view->DetachedFromWindow();
    mChildren.erase(it);
    if (mFocus == view) mFocus = nullptr;
    view->mWindow = nullptr;
    return true;
}

BView* BWindow::ChildAt(int32 index) const {
    return index >= 0 && index < int32(mChildren.size()) ? mChildren[index] : nullptr;
}

BRect BWindow::Bounds() const {
    return BRect(0, 0, mFrame.Width(), mFrame.Height());
}

void BWindow::SetTitle(const char* title) {
    mTitle = title ? title : "";
    kit::backend::SetWindowTitle(mPeer, mTitle);
}

void BWindow::SetToolTip(const char* text) {
    mToolTip = text ? text : "";
    kit::backend::SetWindowToolTip(mPeer, mToolTip);
}

// Only asks the backend; mFrame keeps the old place until SystemMoved sets the new one. ResizeTo
// and SystemResized share the work in the same way.
void BWindow::MoveTo(BPoint where) {
    kit::backend::MoveWindow(mPeer, where);
}

void BWindow::ResizeTo(float width, float height) {
    kit::backend::ResizeWindow(mPeer, PixelsOf(width), PixelsOf(height));
}

void BWindow::SetFullScreen(bool fullScreen) {
    kit::backend::SetFullScreen(mPeer, fullScreen);
}

void BWindow::SystemFullScreen(bool fullScreen) {
    if (!Lock()) return;
    mFullScreen = fullScreen;
    Unlock();
}

void BWindow::SetPulseRate(bigtime_t rate) {
    mPulseRate = rate > 0 ? rate : 0;
    kit::backend::SetPulseRate(mPeer, mPulseRate);
}

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::WindowActivated(bool) {}
bool BWindow::QuitRequested() {
    return true;
}

void BWindow::DispatchMessage(BMessage* message) {
    // Tested before the focus view gets its turn, so no view can swallow a request to quit.
    if (message->what == B_QUIT_REQUESTED) {
        if (QuitRequested()) Quit();
    } else if (mFocus) {
        mFocus->MessageReceived(message);
    } else {
        MessageReceived(message);
    }
}

void BWindow::Quit() {
    kit::backend::ShowWindow(mPeer, false);
    BLooper::Quit();
}

void BWindow::DispatchKey(bool down, const char* bytes, int32 rawKey, uint32 modifierState,
                          int32 rawChar) {
    // The key goes to the focus view alone; without one it is dropped.
    if (!Lock()) return;
    BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", int32(modifierState));
    message.AddInt32("key", rawKey);
    message.AddString("bytes", bytes ? bytes : "");
    // Through uint8, so a byte above 127 stays positive: 0xC3 is stored as 195, not -61.
    message.AddInt32("byte", bytes ? uint8(bytes[0]) : 0);
    message.AddInt32("raw_char", rawChar);
    // The message lives on this stack, so mCurrentMessage may point to it only during the call.
    // Putting the previous one back, rather than null, keeps an outer dispatch intact when a hook
    // causes another.
    BMessage* previous = mCurrentMessage;
    mCurrentMessage = &message;
    if (BView* focus = mFocus) {
        const int32 n = bytes ? int32(std::strlen(bytes)) : 0;
        if (down)
            focus->KeyDown(bytes ? bytes : "", n);
        else
            focus->KeyUp(bytes ? bytes : "", n);
    }
    mCurrentMessage = previous;
    Unlock();
}

void BWindow::DispatchMouseDown(BPoint where, uint32 buttons, int32 clicks) {
    if (!Lock()) return;
    // Goes backwards because DrawViews paints later children over earlier ones: the topmost view
    // under the pointer gets the click, and no other.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        BView* v = *it;
        if (!v->Frame().Contains(where)) continue;
        // A click at (30, 25) on a view placed at (10, 20) reaches it as (20, 5).
        const BPoint local = where - v->Frame().LeftTop();
        BMessage message(B_MOUSE_DOWN);
        message.AddInt64("when", system_time());
        message.AddPoint("where", local);
        message.AddPoint("screen_where", where + mFrame.LeftTop());
        message.AddInt32("buttons", int32(buttons));
        message.AddInt32("clicks", clicks);
        message.AddInt32("modifiers", int32(modifiers()));
        BMessage* previous = mCurrentMessage;
        mCurrentMessage = &message;
        v->MouseDown(local);
        mCurrentMessage = previous;
        break;
    }
    Unlock();
}

// Posted rather than handled here: all paths travel in one message, under the same name, and
// arrive through DispatchMessage.
void BWindow::DispatchDroppedFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    BMessage message(B_REFS_RECEIVED);
    for (const std::string& path : paths)
        message.AddString("path", path.c_str());
    PostMessage(&message);
}

void BWindow::DispatchPulse() {
    if (!Lock()) return;
    // A copy, since Pulse may add or remove children.
    for (BView* v : std::vector<BView*>(mChildren))
        if (v->Flags() & B_PULSE_NEEDED) v->Pulse();
    Unlock();
}

void BWindow::SystemMoved(BPoint where) {
    if (!Lock()) return;
    // A report of the place already known calls no hook.
    if (where != mFrame.LeftTop()) {
        mFrame.OffsetTo(where.x, where.y);
        FrameMoved(where);
    }
    Unlock();
}

void BWindow::SystemResized(int32 pixelWidth, int32 pixelHeight) {
    if (pixelWidth < 1 || pixelHeight < 1) return;
    if (mFlags & B_SCALED_PICTURE) return; // shown scaled; the picture stays
    if (!Lock()) return;
    if (pixelWidth != mPicture.width || pixelHeight != mPicture.height) {
        // Taken from the old picture before it is replaced: from 640 x 480 to 800 x 600 gives dw =
        // 160 and dh = 120, and a view that follows all sides grows by just that.
        const float dw = float(pixelWidth - mPicture.width);
        const float dh = float(pixelHeight - mPicture.height);
        Picture resized;
        resized.width = pixelWidth;
        resized.height = pixelHeight;
        resized.pixels.assign(size_t(pixelWidth) * pixelHeight, 0);
        // Keeps the part both sizes share, row by row because the rows differ in length. New area
        // stays 0 until DrawViews paints it.
        for (int32 y = 0; y < std::min(pixelHeight, mPicture.height); ++y)
            std::memcpy(&resized.pixels[size_t(y) * pixelWidth],
                        &mPicture.pixels[size_t(y) * mPicture.width],
                        sizeof(uint32) * std::min(pixelWidth, mPicture.width));
        mPicture = std::move(resized);
        // The right edge is inclusive: left 100 and 800 pixels give 899.
        mFrame.right = mFrame.left + pixelWidth - 1;
        mFrame.bottom = mFrame.top + pixelHeight - 1;
        for (BView* v : mChildren)
            if (v->ResizingMode() == B_FOLLOW_ALL_SIDES) {
                v->mFrame.right += dw;
                v->mFrame.bottom += dh;
                v->FrameResized(v->mFrame.Width(), v->mFrame.Height());
            }
        FrameResized(mFrame.Width(), mFrame.Height());
        DrawViews(Bounds());
    }
    Unlock();
}

void BWindow::SystemActivated(bool active) {
    if (!Lock()) return;
    if (active != mActive) {
        mActive = active;
        WindowActivated(active);
    }
    Unlock();
}

// Posted, so QuitRequested is asked when DispatchMessage handles it, not inside this call.
void BWindow::SystemCloseRequested() {
    PostMessage(B_QUIT_REQUESTED);
}

// An invalid mChanged means that nothing is pending. Otherwise one rectangle covers all changes:
// (0, 0)-(9, 9) and (90, 90)-(99, 99) become (0, 0)-(99, 99).
void BWindow::PictureChanged(const BRect& rect) {
    if (!rect.IsValid()) return;
    mChanged = mChanged.IsValid() ? (mChanged | rect) : rect;
}

void BWindow::FlushPicture() {
    if (!mChanged.IsValid()) return;
    // Cut to the present picture, which may have shrunk since the change was noted.
    const BRect changed = mChanged & BRect(0, 0, mPicture.width - 1, mPicture.height - 1);
    mChanged = BRect();
    if (changed.IsValid() && !mHidden) kit::backend::PictureChanged(mPeer, changed);
}

void BWindow::LastUnlock() {
    FlushPicture();
}

// Call with the window locked. Each view gets its own part: an update of (0, 0)-(99, 99) reaches a
// view at (50, 20)-(149, 119) as (0, 0)-(49, 79).
void BWindow::DrawViews(const BRect& update) {
    for (BView* v : std::vector<BView*>(mChildren)) {
        const BRect part = update & v->Frame();
        if (!part.IsValid()) continue;
        BRect local = part;
        local.OffsetBy(-v->Frame().left, -v->Frame().top);
        if (!(v->ViewColor() == B_TRANSPARENT_32_BIT)) {
            // FillRect paints in the high colour, so the view colour is lent to it and the view's
            // own is put back before Draw.
            const rgb_color high = v->HighColor();
            v->SetHighColor(v->ViewColor());
            v->FillRect(local);
            v->SetHighColor(high);
        }
        kit::backend::Record({kit::backend::DrawRecord::kDraw, v, BRect(), local, {}, {}});
        if (v->Flags() & B_WILL_DRAW) v->Draw(local);
    }
}

void BWindow::FocusChanged(BView* view, bool focused) {
    if (focused)
        mFocus = view;
    else if (mFocus == view)
        mFocus = nullptr;
}

// The job carries the token, not the pointer: if the window is deleted before it runs, no token
// matches and it does nothing. The rectangle is turned into window coordinates now, with the
// view's present place.
void BWindow::ViewInvalidated(BView* view, const BRect& rect) {
    BRect r = rect;
    r.OffsetBy(view->Frame().left, view->Frame().top);
    const int32 token = Token();
    kit::backend::Post([token, r] {
        BWindow* w = nullptr;
        {
            std::lock_guard<std::mutex> guard(gWindowsMutex);
            for (BWindow* each : gWindows)
                if (each->Token() == token) w = each;
        }
        // Windows are deleted on the interface thread only, so w stays valid.
        if (w && w->Lock()) {
            w->DrawViews(r);
            w->Unlock();
        }
    });
}

namespace {
std::vector<std::function<void()>> gFirstMapObservers; // interface thread only
} // namespace

// An observer runs once, at the next NoteWindowMapped, and is then forgotten.
void kit::AddFirstMapObserver(std::function<void()> observer) {
    gFirstMapObservers.push_back(std::move(observer));
}

void kit::NoteWindowMapped() {
    // The list is emptied before the calls, so an observer that adds another does not change the
    // vector being walked; the new one waits for the next mapped window.
    const std::vector<std::function<void()>> observers = std::move(gFirstMapObservers);
    gFirstMapObservers.clear();
    for (const auto& observer : observers)
        observer();
}
