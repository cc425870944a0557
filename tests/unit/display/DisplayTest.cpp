// The display: marking, ScreenRefresh with its rectangle, colours, FLASH,
// mono and the border. The bitmap and the picture have a pixel per Spectrum
// pixel at every scale (the window shows them scaled).
#include "host/ZXDisplay.h"
#include "host/kit/Screen.h"
#include "host/kit/headless/Headless.h"
#include "machine/beam.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "tests/support/MainView.h"

#include <gtest/gtest.h>
#include <string>

using qelo::test::MainView;

namespace {

// The bitmap holds the picture with the 30 pixels of border around it.
uint8_t PictureBitmapPixel(const MainView& v, int x, int y) {
    return v.BitmapPixel(kShownBorder + x, kShownBorder + y);
}
BRect Shown(BRect pictureRect) {
    return pictureRect.OffsetByCopy(kShownBorder, kShownBorder);
}

// The rectangles (bitmap coordinates) the view was asked to copy since the
// records were cleared.
std::vector<BRect> Refreshes() {
    std::vector<BRect> r;
    for (const auto& d : kit::headless::DrawRecords())
        if (d.kind == kit::backend::DrawRecord::kDrawBitmap) r.push_back(d.source);
    return r;
}

// Starts from a drawn, clean screen: every byte zero, every attribute 0x38
// (black ink on white paper).
void CleanScreen() {
    for (int a = 0x4000; a < 0x5800; ++a)
        RealMemory[9][a - 0x4000] = 0;
    for (int a = 0x5800; a < 0x5B00; ++a)
        RealMemory[9][a - 0x4000] = 0x38;
    ForceScreenRefresh();
    ScreenRefresh();
    kit::headless::ClearDrawRecords();
}

std::string Args(int scale) {
    return std::to_string(scale);
}

uint8_t Index(uint8_t r, uint8_t g, uint8_t b) {
    return BScreen().IndexForColor(r, g, b);
}

} // namespace

class DisplayScale : public ::testing::TestWithParam<int> {};

TEST_P(DisplayScale, PixelByteFillsItsRunAndTheRectangle) {
    MainView v({"--scale", Args(GetParam())});
    const int s = 1; // bitmap pixels per Spectrum pixel, whatever the scale
    CleanScreen();
    WriteByte(0x4000, 0xFF);
    ScreenRefresh();
    for (int y = 0; y < 2 * s; ++y)
        for (int x = 0; x < 9 * s; ++x) {
            const bool ink = x < 8 * s && y < s;
            EXPECT_EQ(PictureBitmapPixel(v, x, y), ink ? black : colors[7]) << x << "," << y;
        }
    EXPECT_EQ(Refreshes(), (std::vector<BRect>{Shown(BRect(0, 0, 8 * s - 1, s - 1))}));
    // The picture inside the border shows it.
    EXPECT_EQ(v.PicturePixel(30 * s, 30 * s), 0x000000u);
    EXPECT_EQ(v.PicturePixel(30 * s + 8 * s, 30 * s), 0xBFBFBFu);
}

TEST_P(DisplayScale, AttributeRedrawsItsCell) {
    MainView v({"--scale", Args(GetParam())});
    const int s = 1; // bitmap pixels per Spectrum pixel, whatever the scale
    CleanScreen();
    WriteByte(0x5800, 0x0A); // red ink on blue paper
    ScreenRefresh();
    EXPECT_EQ(Refreshes(), (std::vector<BRect>{Shown(BRect(0, 0, 8 * s - 1, 8 * s - 1))}));
    EXPECT_EQ(PictureBitmapPixel(v, 0, 8 * s - 1), colors[1]);
    EXPECT_EQ(PictureBitmapPixel(v, 8 * s, 0), colors[7]);
}

TEST_P(DisplayScale, RowInterleave) {
    MainView v({"--scale", Args(GetParam())});
    const int s = 1; // bitmap pixels per Spectrum pixel, whatever the scale
    struct Case {
        uint16_t address;
        int x, y;
    } cases[] = {
        {0x4020, 0, 8}, {0x4100, 0, 1}, {0x4800, 0, 64}, {0x401F, 248, 0}, {0x57FF, 248, 191}};
    for (const Case& c : cases) {
        CleanScreen();
        WriteByte(c.address, 0x80);
        ScreenRefresh();
        EXPECT_EQ(Refreshes(), (std::vector<BRect>{Shown(
                                   BRect(c.x * s, c.y * s, c.x * s + 8 * s - 1, c.y * s + s - 1))}))
            << std::hex << c.address;
        EXPECT_EQ(PictureBitmapPixel(v, c.x * s, c.y * s), black);
        EXPECT_EQ(PictureBitmapPixel(v, c.x * s + s, c.y * s), colors[7]);
    }
}

INSTANTIATE_TEST_SUITE_P(Display, DisplayScale, ::testing::Values(1, 2));

TEST(Display, NothingMarkedDrawsNothing) {
    MainView v;
    CleanScreen();
    ScreenRefresh();
    EXPECT_TRUE(Refreshes().empty());
    WriteByte(0x4000, 0x01);
    ScreenRefresh();
    ScreenRefresh();
    EXPECT_EQ(Refreshes().size(), 1u);
    WriteByte(0x4000, 0x01); // unchanged: the write rule reports nothing
    ScreenRefresh();
    EXPECT_EQ(Refreshes().size(), 1u);
    EXPECT_EQ(BeamPending(), 0);
}

TEST(Display, ForceMarksTheWholeScreen) {
    MainView v({"--scale", "3"});
    CleanScreen();
    ForceScreenRefresh();
    ScreenRefresh();
    // The picture and its border, a bitmap pixel per Spectrum pixel.
    EXPECT_EQ(Refreshes(), (std::vector<BRect>{BRect(0, 0, 315, 251)}));
    EXPECT_EQ(v.view()->Bitmap()->Bounds(), BRect(0, 0, 315, 251));
}

TEST(Display, FlashAlternatesInkAndPaper) {
    MainView v;
    CleanScreen();
    WriteByte(0x4000, 0xF0);
    WriteByte(0x5800, 0xB8); // FLASH, white paper, black ink
    ScreenRefresh();
    EXPECT_EQ(PictureBitmapPixel(v, 0, 0), black);
    EXPECT_EQ(PictureBitmapPixel(v, 4, 0), colors[7]);
    kit::headless::ClearDrawRecords();
    DoFlashing();
    ScreenRefresh();
    EXPECT_EQ(PictureBitmapPixel(v, 0, 0), colors[7]);
    EXPECT_EQ(PictureBitmapPixel(v, 4, 0), black);
    // Only the flashing cell is redrawn.
    EXPECT_EQ(Refreshes(), (std::vector<BRect>{Shown(BRect(0, 0, 7, 7))}));
    DoFlashing();
    ScreenRefresh();
    EXPECT_EQ(PictureBitmapPixel(v, 0, 0), black);
}

TEST(Display, WithoutFlashingFlashCellsStayExchanged) {
    MainView v({"--flashing", "off"});
    CleanScreen();
    WriteByte(0x4000, 0xF0);
    WriteByte(0x5800, 0xB8);
    ScreenRefresh();
    EXPECT_EQ(PictureBitmapPixel(v, 0, 0), colors[7]);
    EXPECT_EQ(PictureBitmapPixel(v, 4, 0), black);
    DoFlashing();
    ScreenRefresh();
    EXPECT_EQ(PictureBitmapPixel(v, 0, 0), colors[7]);
}

TEST(Display, ColourTables) {
    MainView v;
    EXPECT_EQ(white, Index(255, 255, 255));
    EXPECT_EQ(black, Index(0, 0, 0));
    for (int n = 0; n < 16; ++n) {
        const uint8_t level = n < 8 ? 0xBF : 0xFF;
        const rgb_color c = BScreen().ColorForIndex(colors[n]);
        EXPECT_EQ(c.red, (n & 2) ? level : 0) << n;
        EXPECT_EQ(c.green, (n & 4) ? level : 0) << n;
        EXPECT_EQ(c.blue, (n & 1) ? level : 0) << n;
        EXPECT_EQ(rgbVals[n][0], c.red << 8);
    }
    EXPECT_EQ(ink[0x47], colors[15]); // BRIGHT white ink
    EXPECT_EQ(paper[0x47], colors[8]);
    EXPECT_EQ(ink[0x0A], colors[2]);
    EXPECT_EQ(paper[0x0A], colors[1]);
}

TEST(Display, MonoKeepsTheBrighterColourWhite) {
    MainView v({"--mono"});
    struct Case {
        uint8_t attribute, ink, paper;
    } cases[] = {{0x0A, white, black}, {0x3F, white, white}, {0x00, black, black},
                 {0x38, black, white}, {0x24, white, white}, {0x1B, black, black},
                 {0x1C, white, black}, {0x4A, white, black}};
    for (const Case& c : cases) {
        EXPECT_EQ(ink[c.attribute & 0x7F], c.ink) << int(c.attribute);
        EXPECT_EQ(paper[c.attribute & 0x7F], c.paper) << int(c.attribute);
    }
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(colors[n], (n & 7) < 4 ? black : white);
    // The border starts white.
    EXPECT_EQ(v.PicturePixel(0, 0), 0xFFFFFFu);
}

TEST(Display, BorderFollowsThePortColour) {
    struct Case {
        bool mono;
        int colour;
        uint32_t pixel;
    } cases[] = {{false, 1, 0x0000BF}, {false, 7, 0xBFBFBF}, {false, 0, 0x000000},
                 {false, 6, 0xBFBF00}, {true, 1, 0x000000},  {true, 5, 0xFFFFFF}};
    for (const Case& c : cases) {
        MainView v(c.mono ? std::vector<std::string>{"--mono", "--scale", "2"}
                          : std::vector<std::string>{"--scale", "2"});
        EXPECT_EQ(v.PicturePixel(0, 0), c.mono ? 0xFFFFFFu : 0xBFBFBFu);
        // At the frame's start: the whole frame's border takes the colour.
        Tstates = 0;
        SetBorderColor(c.colour);
        ScreenRefresh();
        // Every corner and edge of the 30-pixel ring, and not the picture.
        for (auto [x, y] : {std::pair{0, 0}, {315, 251}, {29, 150}, {300, 29}, {150, 222}})
            EXPECT_EQ(v.PicturePixel(x, y), c.pixel) << c.colour << " at " << x << "," << y;
        EXPECT_NE(v.PicturePixel(30, 30), c.pixel == 0 ? 0x123456u : c.pixel);
    }
}
