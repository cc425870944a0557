// Views: rectangles of a window that draw themselves and take the keyboard
// and the mouse. Coordinates are the view's own (its frame's left top is
// (0, 0)). Drawing goes into the window's picture at once, clipped to the
// view; it reaches the screen when the window is unlocked or on Flush.
// Windows hold one level of views.
#pragma once

#include "host/kit/Font.h"
#include "host/kit/Rect.h"
#include "host/kit/SupportDefs.h"

#include <string>

class BBitmap;
class BWindow;
class BMessage;

// Resizing modes.
enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT_TOP = 0x0101,
    B_FOLLOW_ALL_SIDES = 0x1234, // keeps its distance to all four sides
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000,
    B_WILL_DRAW = 0x20000000,
    B_PULSE_NEEDED = 0x10000000,
    B_NAVIGABLE = 0x02000000,
};

enum pattern { B_SOLID_HIGH, B_SOLID_LOW };

enum : uint32 {
    B_PRIMARY_MOUSE_BUTTON = 0x01,
    B_SECONDARY_MOUSE_BUTTON = 0x02,
    B_TERTIARY_MOUSE_BUTTON = 0x04,
};

class BView {
  public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    virtual ~BView();
    BView(const BView&) = delete;
    BView& operator=(const BView&) = delete;

    // Notifications (window's service thread, window locked).
    virtual void AttachedToWindow() {}
    virtual void DetachedFromWindow() {}
    virtual void Draw(BRect updateRect);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void MouseDown(BPoint where);
    virtual void Pulse() {}
    virtual void FrameResized(float newWidth, float newHeight);
    // Messages the window hands to its focus view; the default passes them
    // to the window's MessageReceived.
    virtual void MessageReceived(BMessage* message);

    BWindow* Window() const { return mWindow; }
    const char* Name() const { return mName.c_str(); }
    uint32 Flags() const { return mFlags; }
    uint32 ResizingMode() const { return mResizingMode; }
    // In the window's coordinates.
    BRect Frame() const { return mFrame; }
    // (0, 0) to Frame().Width(), Frame().Height().
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void ResizeTo(float width, float height);
    BPoint ConvertToScreen(BPoint point) const;

    void MakeFocus(bool focused = true);
    // Draw will be called for the rectangle (the whole view by default).
    void Invalidate();
    void Invalidate(BRect rect);

    // Colours. The view colour erases before Draw; B_TRANSPARENT_32_BIT
    // means the view paints everything itself.
    void SetViewColor(rgb_color color) { mViewColor = color; }
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { mViewColor = {r, g, b, a}; }
    rgb_color ViewColor() const { return mViewColor; }
    void SetHighColor(rgb_color color) { mHighColor = color; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { mHighColor = {r, g, b, a}; }
    rgb_color HighColor() const { return mHighColor; }

    // Drawing (window locked).
    void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
    // The source rectangle of the bitmap into the destination rectangle,
    // scaled when their sizes differ. B_CMAP8 bitmaps go through the screen's
    // colour map; B_RGB32 and B_RGBA32 pixels are copied (alpha ignored).
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination) {
        DrawBitmap(bitmap, source, destination);
    }
    void DrawBitmapAsync(const BBitmap* bitmap, BRect destination) {
        DrawBitmap(bitmap, destination);
    }
    // The baseline's left end at the point, in the high colour.
    void DrawString(const char* text, BPoint where);
    // Passes what was drawn to the window system.
    void Flush();

    // Fonts (B_FONT_ALL copies every property of the given font).
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const { *font = mFont; }
    void SetFontSize(float size) { mFont.SetSize(size); }
    float StringWidth(const char* text) const { return mFont.StringWidth(text); }
    void GetFontHeight(font_height* height) const { mFont.GetHeight(height); }

    // Locks the view's window (false when there is none or it is gone).
    bool LockLooper();
    void UnlockLooper();

  private:
    friend class BWindow;
    // The view's part of the window, in window pixels (inclusive).
    bool ClipToView(BRect rect, int32& l, int32& t, int32& r, int32& b) const;
    void FillPixels(int32 l, int32 t, int32 r, int32 b, rgb_color color);

    BWindow* mWindow = nullptr;
    std::string mName;
    BRect mFrame;
    uint32 mResizingMode;
    uint32 mFlags;
    rgb_color mViewColor = {216, 216, 216, 255};
    rgb_color mHighColor = {0, 0, 0, 255};
    rgb_color mLowColor = {216, 216, 216, 255};
    BFont mFont;
};
