// Rectangles, bitmaps and the screen's colour map.
#include "host/kit/Bitmap.h"
#include "host/kit/Screen.h"

#include <gtest/gtest.h>

TEST(Rect, InclusiveCoordinates) {
    const BRect r(0, 0, 315, 251);
    // Width is right minus left, one less than the number of pixel columns: 0 to 315 covers 316.
    EXPECT_EQ(r.Width(), 315);
    EXPECT_TRUE(r.IsValid());
    EXPECT_FALSE(BRect().IsValid());
    const BRect i = BRect(0, 0, 10, 10) & BRect(5, 5, 20, 20);
    EXPECT_EQ(i, BRect(5, 5, 10, 10));
    // Rectangles that do not meet give a left edge of 5 and a right edge of 4, and such a crossed
    // result is how an empty intersection shows.
    EXPECT_FALSE((BRect(0, 0, 4, 4) & BRect(5, 5, 9, 9)).IsValid());
    EXPECT_EQ(BRect(0, 0, 4, 4) | BRect(5, 5, 9, 9), BRect(0, 0, 9, 9));
}

// Ten pixels at one byte each are rounded up from 10 to 12, so two rows take 24 bytes. At four
// bytes each they take 40, already a multiple of four.
TEST(Bitmap, RowsArePaddedToFourBytes) {
    struct Case {
        BRect bounds;
        color_space space;
        int32 bytesPerRow, length;
    } cases[] = {
        {BRect(0, 0, 255, 191), B_CMAP8, 256, 256 * 192},
        {BRect(0, 0, 767, 575), B_CMAP8, 768, 768 * 576},
        {BRect(0, 0, 9, 1), B_CMAP8, 12, 24},
        {BRect(0, 0, 9, 1), B_RGB32, 40, 80},
    };
    for (const Case& c : cases) {
        BBitmap b(c.bounds, c.space);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(b.BytesPerRow(), c.bytesPerRow);
        EXPECT_EQ(b.BitsLength(), c.length);
        // New pixels start out as zero.
        EXPECT_EQ(static_cast<const uint8*>(b.Bits())[0], 0);
    }
    EXPECT_FALSE(BBitmap(BRect(), B_CMAP8).IsValid());
}

TEST(Screen, HoldsTheSpectrumColoursExactly) {
    BScreen screen(B_MAIN_SCREEN_ID);
    ASSERT_TRUE(screen.IsValid());
    for (int bright = 0; bright < 2; ++bright)
        for (int c = 0; c < 8; ++c) {
            // Bit 0 of the colour number is blue, bit 1 red and bit 2 green, so 6 is yellow:
            // 0xBFBF00, or 0xFFFF00 when bright. Number 0 is black at either level.
            const uint8 level = bright ? 0xFF : 0xBF;
            const uint8 r = (c & 2) ? level : 0, g = (c & 4) ? level : 0, b = (c & 1) ? level : 0;
            const rgb_color got = screen.ColorForIndex(screen.IndexForColor(r, g, b, 255));
            EXPECT_EQ(got, (rgb_color{r, g, b, 255})) << "colour " << c << " bright " << bright;
        }
    EXPECT_EQ(screen.ColorForIndex(screen.IndexForColor(255, 255, 255)),
              (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(screen.ColorForIndex(screen.IndexForColor(0, 0, 0)), (rgb_color{0, 0, 0, 255}));
    // Nearest: a colour off the map finds its closest neighbour.
    EXPECT_EQ(screen.ColorForIndex(screen.IndexForColor(0xC0, 0xBE, 0xBF)),
              (rgb_color{0xBF, 0xBF, 0xBF, 255}));
    // The map's pixels are packed as 0xRRGGBB, so blue sits in the lowest byte.
    EXPECT_EQ(kit::ColorMapPixels()[screen.IndexForColor(0, 0, 0xBF)], 0x0000BFu);
}
