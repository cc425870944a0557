/*
 * Keeps a pixel set as disjoint integer boxes, with Subtract as the one operation behind both
 * adding and removing. Include cuts away what is already covered and stores the remainder; Exclude
 * cuts the rectangle out of every stored box. Contains, Frame and Area then need only a simple
 * pass over the boxes.
 */
#include "host/kit/Region.h"

#include <cmath>

BRegion::Box BRegion::BoxOf(const BRect& rect) {
    return {int32_t(std::lround(rect.left)), int32_t(std::lround(rect.top)),
            int32_t(std::lround(rect.right)), int32_t(std::lround(rect.bottom))};
}

// a minus cut as at most four boxes: the full-width bands above and below
// the cut, then the parts left and right of it.
void BRegion::Subtract(const Box& a, const Box& cut, std::vector<Box>& out) {
    // The overlap of both boxes. Edges are inclusive, so it is empty only when left exceeds right
    // or top exceeds bottom; equal edges still share one pixel row or column.
    const Box i = {std::max(a.l, cut.l), std::max(a.t, cut.t), std::min(a.r, cut.r),
                   std::min(a.b, cut.b)};
    if (i.l > i.r || i.t > i.b) {
        out.push_back(a);
        return;
    }
    // For a box 0..9 both ways and a cut 3..5 both ways, the pieces are rows 0..2 and 6..9 at full
    // width, then columns 0..2 and 6..9 of rows 3..5: 30 + 40 + 9 + 12 = 91 pixels, which is 100
    // less the 9 cut.
    if (a.t < i.t) out.push_back({a.l, a.t, a.r, i.t - 1});
    if (i.b < a.b) out.push_back({a.l, i.b + 1, a.r, a.b});
    if (a.l < i.l) out.push_back({a.l, i.t, i.l - 1, i.b});
    if (i.r < a.r) out.push_back({i.r + 1, i.t, a.r, i.b});
}

void BRegion::Include(const BRect& rect) {
    if (!rect.IsValid()) return;
    std::vector<Box> pieces = {BoxOf(rect)};
    // Each stored box trims the pieces left by the one before, so what survives overlaps none of
    // them.
    for (const Box& have : mRects) {
        std::vector<Box> rest;
        for (const Box& p : pieces)
            Subtract(p, have, rest);
        pieces.swap(rest);
        if (pieces.empty()) return;
    }
    mRects.insert(mRects.end(), pieces.begin(), pieces.end());
}

void BRegion::Include(const BRegion* region) {
    for (const Box& b : region->mRects)
        Include(BRect(b.l, b.t, b.r, b.b));
}

void BRegion::Exclude(const BRect& rect) {
    if (!rect.IsValid()) return;
    const Box cut = BoxOf(rect);
    std::vector<Box> rest;
    for (const Box& have : mRects)
        Subtract(have, cut, rest);
    mRects.swap(rest);
}

void BRegion::Exclude(const BRegion* region) {
    for (const Box& b : region->mRects)
        Exclude(BRect(b.l, b.t, b.r, b.b));
}

bool BRegion::Contains(BPoint point) const {
    const int32_t x = int32_t(std::lround(point.x)), y = int32_t(std::lround(point.y));
    for (const Box& b : mRects)
        if (x >= b.l && x <= b.r && y >= b.t && y <= b.b) return true;
    return false;
}

BRect BRegion::RectAt(int32_t index) const {
    if (index < 0 || index >= CountRects()) return BRect();
    const Box& b = mRects[index];
    return BRect(b.l, b.t, b.r, b.b);
}

BRect BRegion::Frame() const {
    BRect frame;
    // The first box replaces the invalid start value; a union with it would stretch the frame to
    // the origin.
    for (const Box& b : mRects)
        frame = frame.IsValid() ? (frame | BRect(b.l, b.t, b.r, b.b)) : BRect(b.l, b.t, b.r, b.b);
    return frame;
}

int64_t BRegion::Area() const {
    int64_t area = 0;
    // The sum counts no pixel twice because the boxes are disjoint.
    for (const Box& b : mRects)
        area += int64_t(b.r - b.l + 1) * (b.b - b.t + 1);
    return area;
}
