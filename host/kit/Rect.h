// A rectangle of float edges with inclusive coordinates: the rectangle from
// x0 to x1 covers x1 - x0 + 1 pixels, so Width() is one less than the pixel
// count. A rectangle whose right edge is left of its left edge (or bottom
// above top) is invalid, which is how an empty intersection shows.
#pragma once

#include "host/kit/Point.h"

#include <algorithm>
#include <cmath>

class BRect {
  public:
    float left = 0, top = 0, right = -1, bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

    constexpr void Set(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr bool IsValid() const { return right >= left && bottom >= top; }
    constexpr BPoint LeftTop() const { return {left, top}; }

    constexpr void OffsetBy(float dx, float dy) {
        left += dx;
        top += dy;
        right += dx;
        bottom += dy;
    }
    constexpr void OffsetBy(BPoint d) { OffsetBy(d.x, d.y); }
    constexpr void OffsetTo(float x, float y) { OffsetBy(x - left, y - top); }
    constexpr BRect OffsetByCopy(float dx, float dy) const {
        BRect r = *this;
        r.OffsetBy(dx, dy);
        return r;
    }

    constexpr bool Contains(BPoint p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool Contains(const BRect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }

    // Intersection (invalid when they do not meet) and bounding union.
    constexpr BRect operator&(const BRect& r) const {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    constexpr BRect operator|(const BRect& r) const {
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    constexpr bool operator==(const BRect& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
};
