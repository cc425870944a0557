// Windows. The frame is the content area in screen coordinates, inclusive:
// a frame from x0 to x1 is x1 - x0 + 1 pixels wide. A window keeps its
// content as a picture of its own (32 bits a pixel): views draw into it from
// whichever thread holds the window's lock, and the window system is shown
// that picture, so an exposure never waits for the views. Views' Draw is
// called when the window is shown, resized, or a view is invalidated.
//
// The interface thread serves the window's messages and events (keys, mouse,
// pulses, moves and resizes) under the window's lock. Other threads lock the
// window around their drawing; their drawing appears when they unlock.
#pragma once

#include "host/kit/Looper.h"
#include "host/kit/Rect.h"

#include <functional>
#include <vector>

class BView;

enum window_type : uint32 {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look : uint32 {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7, // small title bar (a utility window)
};

enum window_feel : uint32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_FLOATING_APP_WINDOW_FEEL = 4,
};

enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_AVOID_FOCUS = 0x00002000, // never takes the keyboard focus
    // The picture keeps the frame's size however the window is resized or
    // made full screen; the window system shows it scaled to the window,
    // keeping its aspect: by the largest whole multiple that fits (pixels
    // stay crisp), centred, with the colour of the picture's corner pixel
    // around it; scaled down smoothly when the window is smaller than the
    // picture. The views never see the shown size.
    B_SCALED_PICTURE = 0x00010000,
    B_NOT_MINIMIZABLE = 0x00004000,
};

constexpr uint32 B_CURRENT_WORKSPACE = 0;

class BWindow : public BLooper {
  public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    // Deletes the child views.
    ~BWindow() override;

    // The first Show starts the window's service (Run) and unlocks it.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const { return mHidden; }
    bool IsActive() const { return mActive; }
    void Activate(bool active = true);

    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    BView* ChildAt(int32 index) const;
    BView* CurrentFocus() const { return mFocus; }

    // (0, 0) to the content's Width() and Height().
    BRect Bounds() const;
    BRect Frame() const { return mFrame; }
    const char* Title() const { return mTitle.c_str(); }
    void SetTitle(const char* title);
    // The text shown when the pointer rests on the window's content.
    const char* ToolTip() const { return mToolTip.c_str(); }
    void SetToolTip(const char* text);
    uint32 Flags() const { return mFlags; }
    window_look Look() const { return mLook; }
    window_feel Feel() const { return mFeel; }

    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    // Width and height as Frame().Width() and Height() (pixels minus one).
    void ResizeTo(float width, float height);

    // Full screen and back (the window system may refuse; IsFullScreen
    // follows what it did).
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return mFullScreen; }

    // Microseconds between Pulse calls of the views with B_PULSE_NEEDED; 0 stops.
    void SetPulseRate(bigtime_t rate);

    // Notifications (interface thread, window locked).
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    // True to close (the default).
    bool QuitRequested() override;
    // Messages other than B_QUIT_REQUESTED go to the focus view's
    // MessageReceived (which passes what it does not know to the window's),
    // or to the window's when no view has the focus.
    void DispatchMessage(BMessage* message) override;
    // Closes the window and deletes it.
    void Quit() override;
    thread_id Run() override;

    // --- for the kit's backends ------------------------------------------
    // Events from the window system (interface thread; these lock the window).
    // A key event as the views receive it: the character as UTF-8, the raw
    // key code and the modifier state go into the fields "key", "modifiers",
    // "bytes" and "byte" of the current message; rawChar, the ASCII
    // character the key types without any modifier (0 when it types none),
    // into "raw_char".
    void DispatchKey(bool down, const char* bytes, int32 rawKey, uint32 modifiers,
                     int32 rawChar = 0);
    // A press of the mouse buttons (B_PRIMARY_MOUSE_BUTTON ...) at a point
    // of the content area; goes to the view under it.
    void DispatchMouseDown(BPoint where, uint32 buttons, int32 clicks);
    void DispatchPulse();
    // Files dropped on the window: B_REFS_RECEIVED with each path in the
    // string field "path", handled as any message (the focus view first).
    void DispatchDroppedFiles(const std::vector<std::string>& paths);
    // The window system moved or resized the window (content area).
    void SystemMoved(BPoint where);
    void SystemResized(int32 pixelWidth, int32 pixelHeight);
    void SystemActivated(bool active);
    void SystemFullScreen(bool fullScreen);
    void SystemCloseRequested(); // posts B_QUIT_REQUESTED

    // The window's picture: 0x00RRGGBB pixels, row after row. Read or write
    // it only with the window locked.
    struct Picture {
        int32 width = 0, height = 0;
        std::vector<uint32> pixels;
    };
    const Picture& GetPicture() const { return mPicture; }
    Picture& EditPicture() { return mPicture; }
    // Marks a part of the picture as changed (window coordinates); it is
    // passed to the window system when the lock is released or on Flush.
    void PictureChanged(const BRect& rect);
    void FlushPicture();
    // Calls Draw of every view that meets the rectangle (window coordinates),
    // after erasing with the view colour unless it is B_TRANSPARENT_32_BIT.
    void DrawViews(const BRect& update);
    struct Peer;
    Peer* GetPeer() const { return mPeer; }

  protected:
    void LastUnlock() override;

  private:
    void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags);
    friend class BView;
    void FocusChanged(BView* view, bool focused);
    void ViewInvalidated(BView* view, const BRect& rect);

    BRect mFrame;
    std::string mTitle;
    std::string mToolTip;
    window_look mLook = B_TITLED_WINDOW_LOOK;
    window_feel mFeel = B_NORMAL_WINDOW_FEEL;
    uint32 mFlags = 0;
    bool mHidden = true;
    bool mActive = false;
    bool mFullScreen = false;
    bool mStarted = false;
    bigtime_t mPulseRate = 500000;
    std::vector<BView*> mChildren;
    BView* mFocus = nullptr;
    Picture mPicture;
    BRect mChanged; // invalid when nothing changed
    Peer* mPeer = nullptr;
};

namespace kit {

// Work for after the start-up: each observer is called once, in the order
// added, on the interface thread, when the window system first maps one of
// the program's windows (the desktop backend; the headless one maps
// nothing). NoteWindowMapped is the backend's call.
void AddFirstMapObserver(std::function<void()> observer);
void NoteWindowMapped();

} // namespace kit
