/*
 * Draws fills, bitmaps and text for a view straight into its window's pixel picture, and keeps the
 * view's frame, colours, font and link to the window. A drawing call shifts its rectangle from the
 * view's coordinates to the window's, lets ClipToView cut it to the view and the picture, writes
 * through EditPicture and reports the touched area with PictureChanged. Moving, resizing and
 * invalidating write no pixels themselves: they go to ViewInvalidated, which posts the redraw.
 * Without a window nothing is painted.
 */
#include "host/kit/View.h"

#include "host/kit/Backend.h"
#include "host/kit/Bitmap.h"
#include "host/kit/Screen.h"
#include "host/kit/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32 Round(float v) {
    return int32(std::lround(v));
}

// Gives 0x00RRGGBB, the form the window's picture holds; alpha is dropped. The default grey (216,
// 216, 216) becomes 0x00D8D8D8.
uint32 PixelOf(rgb_color c) {
    return (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
}

} // namespace

// Copies the plain font, so be_plain_font must be set before the first view is made.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : mName(name ? name : ""), mFrame(frame), mResizingMode(resizingMode), mFlags(flags),
      mFont(*be_plain_font) {}

// By now the derived part is gone, so the DetachedFromWindow that RemoveChild calls is BView's
// empty one. A view that needs its own hook must be removed before it is deleted.
BView::~BView() {
    if (mWindow) mWindow->RemoveChild(this);
}

void BView::Draw(BRect) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::MouseDown(BPoint) {}
void BView::FrameResized(float, float) {}
// Goes to the window's MessageReceived, not its DispatchMessage, which would hand the message back
// to the focus view without end.
void BView::MessageReceived(BMessage* message) {
    if (mWindow) mWindow->MessageReceived(message);
}

BRect BView::Bounds() const {
    return BRect(0, 0, mFrame.Width(), mFrame.Height());
}

void BView::MoveTo(BPoint where) {
    mFrame.OffsetTo(where.x, where.y);
    if (mWindow) mWindow->ViewInvalidated(this, Bounds());
}

void BView::ResizeTo(float width, float height) {
    // An unchanged size ends here, so a FrameResized that asks for the size it was just given does
    // not call itself again.
    if (width == mFrame.Width() && height == mFrame.Height()) return;
    mFrame.right = mFrame.left + width;
    mFrame.bottom = mFrame.top + height;
    // The frame is set first, so the hook already sees the new Bounds.
    FrameResized(width, height);
    if (mWindow) mWindow->ViewInvalidated(this, Bounds());
}

// Without a window the result is only in window coordinates.
BPoint BView::ConvertToScreen(BPoint point) const {
    BPoint p = point + mFrame.LeftTop();
    if (mWindow) p = p + mWindow->Frame().LeftTop();
    return p;
}

void BView::MakeFocus(bool focused) {
    if (mWindow) mWindow->FocusChanged(this, focused);
}

void BView::Invalidate() {
    Invalidate(Bounds());
}

void BView::Invalidate(BRect rect) {
    if (mWindow && rect.IsValid()) mWindow->ViewInvalidated(this, rect);
}

// All four edges are inclusive. A view at (10, 10)-(109, 59) in a 200 x 100 picture, asked for
// (-5, 0)-(20, 5), gives l = 10, t = 10, r = 30, b = 15. On false the outputs may be unset and
// must not be used.
bool BView::ClipToView(BRect rect, int32& l, int32& t, int32& r, int32& b) const {
    if (!mWindow || !rect.IsValid()) return false;
    const BWindow::Picture& pic = mWindow->GetPicture();
    l = std::max({Round(rect.left + mFrame.left), Round(mFrame.left), 0});
    t = std::max({Round(rect.top + mFrame.top), Round(mFrame.top), 0});
    r = std::min({Round(rect.right + mFrame.left), Round(mFrame.right), pic.width - 1});
    b = std::min({Round(rect.bottom + mFrame.top), Round(mFrame.bottom), pic.height - 1});
    return l <= r && t <= b;
}

// Checks nothing itself: the edges must come from a ClipToView that returned true.
void BView::FillPixels(int32 l, int32 t, int32 r, int32 b, rgb_color color) {
    BWindow::Picture& pic = mWindow->EditPicture();
    const uint32 pixel = PixelOf(color);
    for (int32 y = t; y <= b; ++y)
        std::fill_n(&pic.pixels[size_t(y) * pic.width + l], r - l + 1, pixel);
    mWindow->PictureChanged(BRect(l, t, r, b));
}

void BView::FillRect(BRect rect, pattern p) {
    const rgb_color color = p == B_SOLID_HIGH ? mHighColor : mLowColor;
    // Recorded before clipping, so the record holds the rectangle as it was asked for, even when
    // no pixel of it is visible.
    kit::backend::Record({kit::backend::DrawRecord::kFillRect, this, BRect(), rect, color, {}});
    int32 l, t, r, b;
    if (ClipToView(rect, l, t, r, b)) FillPixels(l, t, r, b, color);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination) {
    if (!bitmap || !bitmap->IsValid() || !mWindow) return;
    kit::backend::Record(
        {kit::backend::DrawRecord::kDrawBitmap, this, source, destination, {}, {}});
    const BRect bounds = bitmap->Bounds();
    // Source and destination in whole pixels, the source inside the bitmap.
    const int32 sl = Round(source.left - bounds.left), st = Round(source.top - bounds.top);
    // Rectangles include their last pixel, hence the 1: a bitmap from 0 to 7 is 8 pixels wide.
    const int32 sw = Round(source.Width()) + 1, sh = Round(source.Height()) + 1;
    const int32 bw = Round(bounds.Width()) + 1, bh = Round(bounds.Height()) + 1;
    // A source that reaches outside the bitmap draws nothing at all; it is not cut to fit.
    if (sw <= 0 || sh <= 0 || sl < 0 || st < 0 || sl + sw > bw || st + sh > bh) return;
    const int32 dl = Round(destination.left + mFrame.left);
    const int32 dt = Round(destination.top + mFrame.top);
    const int32 dw = Round(destination.Width()) + 1, dh = Round(destination.Height()) + 1;
    if (dw <= 0 || dh <= 0) return;
    int32 l, t, r, b;
    if (!ClipToView(destination, l, t, r, b)) return;
    BWindow::Picture& pic = mWindow->EditPicture();
    const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
    const int32 bpr = bitmap->BytesPerRow();
    const bool cmap = bitmap->ColorSpace() == B_CMAP8;
    const uint32* lut = kit::ColorMapPixels();
    const bool sameSize = sw == dw && sh == dh;
    for (int32 y = t; y <= b; ++y) {
        // Counts from the unclipped top dt, so a partly hidden bitmap keeps its scale and
        // position. With 100 source rows on 200 destination rows, row 151 takes source row 75; the
        // product is 64-bit to avoid overflow.
        const int32 sy = st + (sameSize ? y - dt : int32(int64(y - dt) * sh / dh));
        const uint8* row = bits + size_t(sy) * bpr;
        uint32* out = &pic.pixels[size_t(y) * pic.width];
        if (sameSize) {
            // Skips the columns clipped off at the left: with dl = -3 and l = 0, drawing starts 3
            // pixels into the source.
            const int32 sx0 = sl + (l - dl);
            if (cmap) {
                for (int32 x = l; x <= r; ++x)
                    out[x] = lut[row[sx0 + x - l]];
            } else {
                const uint32* in = reinterpret_cast<const uint32*>(row) + sx0;
                // The mask clears the alpha byte, leaving the same form as PixelOf.
                for (int32 x = l; x <= r; ++x)
                    out[x] = in[x - l] & 0x00FFFFFF;
            }
        } else {
            for (int32 x = l; x <= r; ++x) {
                const int32 sx = sl + int32(int64(x - dl) * sw / dw);
                out[x] =
                    cmap ? lut[row[sx]] : reinterpret_cast<const uint32*>(row)[sx] & 0x00FFFFFF;
            }
        }
    }
    mWindow->PictureChanged(BRect(l, t, r, b));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination) {
    if (bitmap) DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
    if (!bitmap) return;
    BRect dest = bitmap->Bounds();
    dest.OffsetTo(where.x, where.y);
    DrawBitmap(bitmap, bitmap->Bounds(), dest);
}

void BView::DrawBitmap(const BBitmap* bitmap) {
    DrawBitmap(bitmap, BPoint(0, 0));
}

void BView::DrawString(const char* text, BPoint where) {
    if (!text || !mWindow) return;
    kit::backend::Record({kit::backend::DrawRecord::kDrawString, this, BRect(), BRect(where, where),
                          mHighColor, text});
    font_height fh;
    mFont.GetHeight(&fh);
    const float width = mFont.StringWidth(text);
    // The box, rounded outwards from the font's measures, decides whether to draw and what is
    // reported as changed. The text itself is cut to the view's whole frame, in window pixels.
    const BRect box(where.x, where.y - std::ceil(fh.ascent), where.x + std::ceil(width),
                    where.y + std::ceil(fh.descent));
    int32 l, t, r, b;
    if (!ClipToView(box, l, t, r, b)) return;
    BRect clip(Round(mFrame.left), Round(mFrame.top), Round(mFrame.right), Round(mFrame.bottom));
    kit::backend::DrawString(mWindow->EditPicture(), clip, mFont, mHighColor, text,
                             where + mFrame.LeftTop());
    mWindow->PictureChanged(BRect(l, t, r, b));
}

void BView::Flush() {
    if (mWindow) mWindow->FlushPicture();
}

void BView::SetFont(const BFont* font, uint32 mask) {
    if (!font) return;
    // This bit brings the face along with the family; the size changes only with its own bit.
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        mFont.SetFamily(font->Family());
        mFont.SetFace(font->Face());
    }
    if (mask & B_FONT_SIZE) mFont.SetSize(font->Size());
    if (mask & B_FONT_FACE) mFont.SetFace(font->Face());
}

// Call UnlockLooper only after this returned true.
bool BView::LockLooper() {
    return mWindow && mWindow->Lock();
}

void BView::UnlockLooper() {
    if (mWindow) mWindow->Unlock();
}
