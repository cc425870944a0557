// The display of the main window (see ZXDisplay.h).
#include "host/ZXDisplay.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXHost.h"
#include "host/ZXView.h"
#include "host/kit/Screen.h"
#include "host/kit/Window.h"
#include "machine/screen.h"
#include "session/pacing.h"

#include <algorithm>
#include <cstring>
#include <optional>

// The sixteen Spectrum colours (red, green, blue); after InitScreen each
// holds the palette colour chosen for it, shifted left by 8.
uint16_t rgbVals[16][3] = {
    {0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0xBFFF}, {0xBFFF, 0x0000, 0x0000},
    {0xBFFF, 0x0000, 0xBFFF}, {0x0000, 0xBFFF, 0x0000}, {0x0000, 0xBFFF, 0xBFFF},
    {0xBFFF, 0xBFFF, 0x0000}, {0xBFFF, 0xBFFF, 0xBFFF}, {0x0000, 0x0000, 0x0000},
    {0x0000, 0x0000, 0xFFFF}, {0xFFFF, 0x0000, 0x0000}, {0xFFFF, 0x0000, 0xFFFF},
    {0x0000, 0xFFFF, 0x0000}, {0x0000, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0x0000},
    {0xFFFF, 0xFFFF, 0xFFFF},
};
uint8_t colors[16];
uint8_t white, black;
uint8_t ink[128], paper[128];

namespace {

ZXView* pView;
std::optional<ZXHost> host;
bool shutDown = false;
uint8_t codeColour[256]; // palette index of each pixel code of the frame image

// Fills the lookup tables from the sixteen colours in `table`. With `mono` on, the colour's low
// three bits choose: 0 to 3 give black, 4 to 7 white, in both the normal and the bright half.
void getColors(uint8_t* table) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    BScreen screen(B_MAIN_SCREEN_ID);
    white = screen.IndexForColor(255, 255, 255, 255);
    black = screen.IndexForColor(0, 0, 0, 255);
    for (int n = 0; n < 16; ++n) {
        if (conf.mono) {
            table[n] = (n & 7) < 4 ? black : white;
            continue;
        }
        table[n] = screen.IndexForColor(uint8_t(rgbVals[n][0] >> 8), uint8_t(rgbVals[n][1] >> 8),
                                        uint8_t(rgbVals[n][2] >> 8), 255);
        // The palette's nearest match overwrites the wanted colour, so a later run starts from the
        // palette colours.
        const rgb_color chosen = screen.ColorForIndex(table[n]);
        rgbVals[n][0] = uint16_t(chosen.red << 8);
        rgbVals[n][1] = uint16_t(chosen.green << 8);
        rgbVals[n][2] = uint16_t(chosen.blue << 8);
    }
    // The index is an attribute without its FLASH bit: BRIGHT in bit 6, paper in bits 3 to 5, ink
    // in bits 0 to 2. For 0x47 that is bright 1, paper 0 and ink 7, so ink takes table[15] and
    // paper table[8].
    for (int i = 0; i < 128; ++i) {
        const int bright = i >> 6, paperColour = (i >> 3) & 7, inkColour = i & 7;
        if (!conf.mono) {
            ink[i] = table[bright * 8 + inkColour];
            // In mono the higher colour number becomes white, which keeps ink and paper apart even
            // when the threshold of 4 would merge them: ink 2 on paper 1 is white on black.
            paper[i] = table[bright * 8 + paperColour];
        } else if (paperColour > inkColour) {
            ink[i] = black;
            paper[i] = white;
        } else if (inkColour > paperColour) {
            ink[i] = white;
            paper[i] = black;
        } else {
            ink[i] = paper[i] = inkColour < 4 ? black : white;
        }
    }
    // Bit 7 of a pixel code selects ink, the rest is the attribute: 0xC7 reads ink[0x47], 0x47
    // reads paper[0x47].
    for (int code = 0; code < 256; ++code)
        codeColour[code] = (code & 0x80) ? ink[code & 0x7F] : paper[code & 0x7F];
}

} // namespace

void InitScreen(ZXView& view) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    pView = &view;
    shutDown = false;
    getColors(colors);
    const BRect bounds = view.Bitmap()->Bounds();
    const int width = int(bounds.Width()) + 1, height = int(bounds.Height()) + 1;
    // DrawScreen clips to the shown rectangle and not to the bitmap's bounds, so it depends on
    // exactly this size.
    if (width != kShownWidth || height != kShownHeight)
        OrvMesg(MESG_FATAL, "a picture of %d x %d pixels is not supported", width, height);
    // Until the machine's first frame: the white border of a machine switched on.
    view.LockBitmap();
    std::memset(view.Bitmap()->Bits(), codeColour[BorderCode(7)],
                size_t(view.Bitmap()->BitsLength()));
    view.UnlockBitmap();
    flashPhase = conf.flashing ? 0 : 1;
    ForceScreenRefresh(); // the new bitmap gets the whole image
    // Another call rebuilds the host in the same static storage, so the pointer given to SetHost
    // outlives this function.
    host.emplace(view);
    SetHost(&*host);
    SetPausedService(CheckEvents); // a paused machine still takes commands
    OnQuit(quitScreen);
}

void ZXHost::DrawScreen(const uint8_t* image, const FrameRect& changed, const uint8_t*) {
    if (shutDown) return;
    // The edges are inclusive and in frame image coordinates. A change wholly in the unseen outer
    // border leaves right < left or bottom < top, and nothing is drawn.
    const int left = std::max(changed.left, kShownLeft);
    const int top = std::max(changed.top, kShownTop);
    const int right = std::min(changed.right, kShownLeft + kShownWidth - 1);
    const int bottom = std::min(changed.bottom, kShownTop + kShownHeight - 1);
    if (right < left || bottom < top) return;
    BBitmap* bitmap = mView.Bitmap();
    uint8_t* const bits = static_cast<uint8_t*>(bitmap->Bits());
    const int32 bytesPerRow = bitmap->BytesPerRow();
    mView.LockBitmap();
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* from = image + size_t(y) * kFrameWidth + left;
        // The bitmap has its own row length, so each row is addressed through BytesPerRow;
        // subtracting kShownLeft and kShownTop puts the first shown pixel at offset 0.
        uint8_t* to = bits + size_t(y - kShownTop) * size_t(bytesPerRow) + (left - kShownLeft);
        for (int x = left; x <= right; ++x)
            *to++ = codeColour[*from++];
    }
    mView.UnlockBitmap();
    // BRect edges are inclusive too, hence no + 1: the picture's top left pixel alone gives (30,
    // 30, 30, 30).
    mView.Refresh(BRect(float(left - kShownLeft), float(top - kShownTop), float(right - kShownLeft),
                        float(bottom - kShownTop)));
}

void quitScreen() {
    // Set first, so that any later DrawScreen returns before it touches the view.
    shutDown = true;
    if (pView && pView->Window()) {
        BMessage quit(B_QUIT_REQUESTED);
        quit.AddBool(kEmulationEndedField, true);
        pView->Window()->PostMessage(&quit);
    }
}
