// The keyboard picture window and its view on the headless kit: the size it
// takes, the stretched picture, the fallback text, hiding instead of
// closing, the settings it keeps, and the focus it never takes.
#include "Tiff.h"
#include "host/SettingsPoint.h"
#include "host/ZXKeyboardView.h"
#include "host/ZXKeyboardWindow.h"
#include "host/kit/headless/Headless.h"
#include "tests/support/Settings.h"

#include "machine/keymap.h"

#include <gtest/gtest.h>

namespace {

// A 40 x 20 picture: red left half, blue right half, a green bottom row.
constexpr int kW = 40, kH = 20;
// Colours are 0xRRGGBB with a zero top byte, the form in which Pixel returns them.
constexpr uint32 kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

std::vector<uint8_t> TestPicture() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The bottom row is tested first, so it is green across both halves. It also marks
            // which way up the picture is drawn.
            const uint32 c = y == kH - 1 ? kGreen : x < kW / 2 ? kRed : kBlue;
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return rgb;
}

struct KeyboardWindowTest : ::testing::Test {
    // Declared before the settings and therefore destroyed after them, so the library directory
    // outlives the settings that name it.
    qelo::test::TempDir lib;
    std::unique_ptr<qelo::test::Settings> settings;
    // Not a smart pointer, because a BWindow is destroyed by its own Quit and must not be deleted.
    ZXKeyboardWindow* window = nullptr;

    // Settings with the picture (or a missing one) along the library path.
    void Make(std::vector<std::string> args, bool picture = true) {
        // The file is written even for tests without a picture; those simply ask for gone.tiff, a
        // name that is not in the directory.
        ASSERT_TRUE(kbdimage::WriteTiff(lib.file("pic.tiff"), kW, kH, TestPicture()));
        args.insert(args.end(),
                    {"-L", lib.path(), "--kbdImage", picture ? "pic.tiff" : "gone.tiff"});
        settings = std::make_unique<qelo::test::Settings>(args);
        const ZXConfig& c = settings->conf();
        // The location and size are taken from the settings just built, so a test steers them
        // through its arguments.
        window = new ZXKeyboardWindow(ToBPoint(c.kbdLocation), ToBPoint(c.kbdSize),
                                      new ZXKeyboardView, "ZX Spectrum Keyboard");
    }
    // The cast relies on the keyboard view being the window's first child.
    ZXKeyboardView* View() const { return static_cast<ZXKeyboardView*>(window->ChildAt(0)); }
    uint32 Pixel(int x, int y) const {
        // A fresh copy on each call, so a check sees the latest drawing. Pixels lie row by row,
        // and at() throws when the index is past the end.
        const BWindow::Picture p = kit::headless::CopyPicture(window);
        return p.pixels.at(size_t(y) * p.width + x);
    }
    void TearDown() override {
        // Quit needs the window locked. TearDown runs before the fixture's members are destroyed,
        // so the window goes while its settings still exist.
        if (window && window->Lock()) window->Quit();
    }
};

} // namespace

TEST_F(KeyboardWindowTest, StartsHiddenAtTheLocationWithThePicturesSize) {
    Make({});
    EXPECT_TRUE(window->IsHidden());
    // BRect edges are inclusive: 40 pixels from 300 end at 339, and Width() is 39. Sizes
    // throughout these tests are therefore one less than the pixel count.
    EXPECT_EQ(window->Frame(), BRect(300, 300, 300 + kW - 1, 300 + kH - 1));
    EXPECT_EQ(View()->Frame(), BRect(0, 0, kW - 1, kH - 1));
    EXPECT_EQ(View()->DefaultSize(), BPoint(kW - 1, kH - 1));
    EXPECT_STREQ(window->Title(), "ZX Spectrum Keyboard");
    EXPECT_STREQ(View()->Name(), "keyboard");
}

TEST_F(KeyboardWindowTest, ItsToolTipGivesTheKeyMapping) {
    Make({});
    const std::string tip = window->ToolTip();
    EXPECT_EQ(tip, kKeyboardMappingText);
    for (const char* part : {"Left Shift: CAPS SHIFT", "Right Shift: SYMBOL SHIFT",
                             "Caps Lock: CAPS LOCK", "Alt+digit: CAPS SHIFT and the digit"})
        EXPECT_NE(tip.find(part), std::string::npos) << part;
}

TEST_F(KeyboardWindowTest, IsAResizableUtilityWindowThatAvoidsTheFocus) {
    Make({});
    EXPECT_EQ(window->Look(), B_FLOATING_WINDOW_LOOK);
    EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
    // Compared as a whole, so a flag such as B_NOT_RESIZABLE would fail the test too.
    EXPECT_EQ(window->Flags(), uint32(B_AVOID_FOCUS));
    EXPECT_EQ(View()->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
    // Without B_FULL_UPDATE_ON_RESIZE only the newly exposed area would be redrawn, leaving the
    // old scale in the rest of the stretched picture.
    EXPECT_EQ(View()->Flags(), uint32(B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE));
    EXPECT_EQ(View()->ViewColor(), B_TRANSPARENT_32_BIT) << "the picture covers the view";
}

TEST_F(KeyboardWindowTest, ShowingItLeavesTheFocusWithTheMainWindow) {
    Make({});
    BWindow* main = new BWindow(BRect(0, 0, 315, 251), "Qelo", B_TITLED_WINDOW,
                                B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    main->Show();
    ASSERT_TRUE(main->IsActive());
    window->Show();
    EXPECT_TRUE(kit::headless::IsShown(window));
    EXPECT_TRUE(main->IsActive());
    EXPECT_FALSE(window->IsActive());
    // Even an explicit request must not take the focus.
    window->Activate();
    EXPECT_FALSE(window->IsActive());
    // TearDown knows only the keyboard window, so this one has to be closed here.
    if (main->Lock()) main->Quit();
}

TEST_F(KeyboardWindowTest, DrawsThePictureOverTheWholeView) {
    Make({});
    window->Show();
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(kW - 1, 0), kBlue);
    EXPECT_EQ(Pixel(kW / 2, kH - 1), kGreen);
}

TEST_F(KeyboardWindowTest, ResizingStretchesThePictureAndIsRemembered) {
    Make({});
    window->Show();
    // Drops the drawing done by Show at the original size, whose destination would not match the
    // new bounds.
    kit::headless::ClearDrawRecords();
    window->ResizeTo(4 * kW - 1, 3 * kH - 1); // four times as wide, three times as high
    EXPECT_EQ(settings->conf().kbdSize, (SettingsPoint{4 * kW - 1, 3 * kH - 1}));
    EXPECT_EQ(View()->Bounds(), BRect(0, 0, 4 * kW - 1, 3 * kH - 1));
    // Guards against a loop that finds no bitmap drawing and so checks nothing.
    bool drawn = false;
    for (const auto& r : kit::headless::DrawRecords())
        if (r.kind == kit::backend::DrawRecord::kDrawBitmap) {
            EXPECT_EQ(r.source, BRect(0, 0, kW - 1, kH - 1));
            EXPECT_EQ(r.destination, View()->Bounds());
            drawn = true;
        }
    EXPECT_TRUE(drawn);
    // The view is now 160 x 60 pixels. The red half covers columns 0 to 79, and the green row
    // becomes rows 57 to 59, so row 56 is the last red one.
    EXPECT_EQ(Pixel(2 * kW - 1, 0), kRed) << "the left half is twice as wide";
    EXPECT_EQ(Pixel(2 * kW, 0), kBlue);
    EXPECT_EQ(Pixel(0, 3 * kH - 4), kRed);
    EXPECT_EQ(Pixel(0, 3 * kH - 3), kGreen) << "the bottom row is three rows high";
}

TEST_F(KeyboardWindowTest, AStoredSizeIsUsedAndThePictureStretchedToIt) {
    Make({"--kbdSize", "99,59", "--kbdLocation", "12,34"});
    // The stored 99,59 means 100 x 60 pixels, so the edges are 12 + 99 = 111 and 34 + 59 = 93. The
    // colours then change between columns 49 and 50.
    EXPECT_EQ(window->Frame(), BRect(12, 34, 111, 93));
    window->Show();
    EXPECT_EQ(Pixel(99, 0), kBlue);
    EXPECT_EQ(Pixel(49, 0), kRed);
    EXPECT_EQ(Pixel(50, 59), kGreen);
}

TEST_F(KeyboardWindowTest, MovingItIsRemembered) {
    Make({});
    window->Show();
    window->MoveTo(640, 48);
    EXPECT_EQ(settings->conf().kbdLocation, (SettingsPoint{640, 48}));
}

TEST_F(KeyboardWindowTest, ClosingItOnlyHidesIt) {
    Make({"--kbdShown"});
    window->Show();
    // The setting has to be true first, or the false below would prove nothing.
    ASSERT_TRUE(settings->conf().kbdShown);
    window->PostMessage(B_QUIT_REQUESTED); // the close button
    // PostMessage only queues the request; it has to be handled before the checks.
    kit::headless::RunPending();
    EXPECT_TRUE(window->IsHidden());
    EXPECT_FALSE(kit::headless::IsShown(window));
    EXPECT_FALSE(settings->conf().kbdShown);
    // The window is usable only because it refused the quit request; accepting it would have
    // destroyed the object.
    window->Show(); // still there
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(KeyboardWindowTest, WithoutThePictureShowsTheTextCentredInBold) {
    Make({}, false);
    ZXKeyboardView* view = View();
    EXPECT_EQ(view->Picture(), nullptr);
    BFont font;
    view->GetFont(&font);
    EXPECT_EQ(font.Face(), B_BOLD_FACE);
    EXPECT_EQ(font.Size(), 24.0f);
    font_height fh;
    font.GetHeight(&fh);
    const float width = font.StringWidth(kNoKeyboardImage);
    EXPECT_EQ(view->DefaultSize(), BPoint(width, fh.ascent + fh.descent + fh.leading));
    EXPECT_EQ(window->Frame().Width(), width) << "the text's size when none is stored";

    window->Show();
    // Made larger than the text in both directions, so that centring leaves a margin to measure.
    window->ResizeTo(799, 199);
    kit::headless::ClearDrawRecords();
    // Draw is called from outside the window's own loop here, so the looper must be locked around
    // it.
    if (view->LockLooper()) {
        view->Draw(view->Bounds());
        view->UnlockLooper();
    }
    const auto records = kit::headless::DrawRecords();
    ASSERT_FALSE(records.empty());
    // The text is the last thing drawn; records before it are allowed.
    const auto& text = records.back();
    EXPECT_EQ(text.kind, kit::backend::DrawRecord::kDrawString);
    EXPECT_EQ(text.text, "Sorry - ZX Spectrum keyboard image not found.");
    EXPECT_FLOAT_EQ(text.destination.left, (799 - width) / 2);
    // DrawString places text by its baseline, so the ascent is added to half the spare height.
    // With an ascent of 20 and a descent of 6 that is 20 + (199 - 26) / 2 = 106.5. Leading counts
    // in the default size but not here.
    EXPECT_FLOAT_EQ(text.destination.top, fh.ascent + (199 - fh.ascent - fh.descent) / 2);
}
