// The display of the main window (see ZXDisplay.h).
#include "host/ZXDisplay.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXHost.h"
#include "host/ZXView.h"
#include "host/kit/Screen.h"
#include "host/kit/Window.h"
#include "machine/screen.h"
#include "machine/tables.h"
#include "session/pacing.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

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
int x_min, y_min, x_max, y_max;
int hsize, vsize;

namespace {

std::vector<uint8_t*> bmAddrTable; // bitmap address of each pixel byte's leftmost pixel
ZXView* pView;
std::optional<ZXHost> host;

void EmptyRectangle() {
    x_min = hsize - 1;
    y_min = vsize - 1;
    x_max = y_max = 0;
}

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
        const rgb_color chosen = screen.ColorForIndex(table[n]);
        rgbVals[n][0] = uint16_t(chosen.red << 8);
        rgbVals[n][1] = uint16_t(chosen.green << 8);
        rgbVals[n][2] = uint16_t(chosen.blue << 8);
    }
    for (int i = 0; i < 128; ++i) {
        const int bright = i >> 6, paperColour = (i >> 3) & 7, inkColour = i & 7;
        if (!conf.mono) {
            ink[i] = table[bright * 8 + inkColour];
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
}

void initImage() {
    uint8_t* const bits = static_cast<uint8_t*>(pView->Bitmap()->Bits());
    const int bytesPerLine = pView->Bitmap()->BytesPerRow();
    if (bytesPerLine != 256) OrvMesg(MESG_FATAL, "%d bytes per line not supported", bytesPerLine);
    bmAddrTable.resize(6144);
    for (int o = 0; o < 6144; ++o)
        bmAddrTable[o] = bits + DtblX[o] + DtblY[o] * hsize;
}

// Draws one pixel byte: a bitmap pixel per Spectrum pixel. (The window shows
// the picture scaled; see ZXWindow.)
void screenWrite(const uint8_t* screen, unsigned offset, bool flashSwapped) {
    const int x = DtblX[offset], y = DtblY[offset];
    const uint8_t byte = screen[offset];
    const uint8_t attribute = screen[6144 + (y >> 3) * 32 + (x >> 3)];
    uint8_t set = ink[attribute & 0x7F], clear = paper[attribute & 0x7F];
    if (flashSwapped && (attribute & 0x80)) std::swap(set, clear);
    uint8_t* p = bmAddrTable[offset];
    for (int bit = 0x80; bit; bit >>= 1)
        *p++ = (byte & bit) ? set : clear;
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x + 7);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
}

} // namespace

void InitScreen(ZXView& view) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    pView = &view;
    hsize = 256;
    vsize = 192;
    getColors(colors);
    if (conf.mono)
        view.SetBorderColor(255, 255, 255);
    else
        view.SetBorderColor(uint8_t(rgbVals[7][0] >> 8), uint8_t(rgbVals[7][1] >> 8),
                            uint8_t(rgbVals[7][2] >> 8));
    flashPhase = conf.flashing ? 0 : 1;
    initImage();
    EmptyRectangle();
    host.emplace(view);
    SetHost(&*host);
    SetPausedService(CheckEvents); // a paused machine still takes commands
    OnQuit(quitScreen);
}

void ZXHost::DrawScreen(const uint8_t* screen, const uint8_t* changed, bool flashSwapped) {
    if (bmAddrTable.empty()) return; // shut down
    mView.LockBitmap();
    for (unsigned o = 0; o < 6144; ++o)
        if (changed[o]) screenWrite(screen, o, flashSwapped);
    mView.UnlockBitmap();
    mView.Refresh(BRect(float(x_min), float(y_min), float(x_max), float(y_max)));
    EmptyRectangle();
}

void ZXHost::SetBorder(int colour) {
    if (ZXConfig::smpConf->mono) {
        const uint8_t level = colour >= 4 ? 255 : 0;
        mView.SetBorderColor(level, level, level);
    } else {
        mView.SetBorderColor(uint8_t(rgbVals[colour][0] >> 8), uint8_t(rgbVals[colour][1] >> 8),
                             uint8_t(rgbVals[colour][2] >> 8));
    }
}

void quitScreen() {
    bmAddrTable.clear();
    bmAddrTable.shrink_to_fit();
    if (pView && pView->Window()) {
        BMessage quit(B_QUIT_REQUESTED);
        quit.AddBool(kEmulationEndedField, true);
        pView->Window()->PostMessage(&quit);
    }
}
