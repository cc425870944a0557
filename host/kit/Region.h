// A set of pixels made of rectangles: Include adds a rectangle, Exclude
// removes one. Kept as disjoint rectangles with integer inclusive
// coordinates (float edges are rounded to the nearest pixel).
#pragma once

#include "host/kit/Rect.h"

#include <cstdint>
#include <vector>

class BRegion {
  public:
    BRegion() = default;
    explicit BRegion(const BRect& rect) { Include(rect); }

    void Include(const BRect& rect);
    void Include(const BRegion* region);
    void Exclude(const BRect& rect);
    void Exclude(const BRegion* region);

    bool Contains(BPoint point) const;
    int32_t CountRects() const { return int32_t(mRects.size()); }
    BRect RectAt(int32_t index) const;
    // The bounding rectangle (invalid when empty).
    BRect Frame() const;
    // Pixels covered.
    int64_t Area() const;

  private:
    struct Box {
        int32_t l, t, r, b;
    };
    static Box BoxOf(const BRect& rect);
    static void Subtract(const Box& a, const Box& cut, std::vector<Box>& out);
    std::vector<Box> mRects;
};
