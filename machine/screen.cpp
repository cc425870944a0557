// The display, the command events and the file question (see screen.h).
#include "machine/screen.h"

#include "config/ZXConfig.h"
#include "core/fileuse.h"
#include "core/os/os.h"
#include "core/pacing.h"
#include "core/util.h"
#include "host/ZXFileDialog.h"
#include "host/kit/Alert.h"
#include "host/kit/Screen.h"
#include "host/kit/Window.h"
#include "machine/ZXView.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "machine/tables.h"
#include "media/snapshot.h"
#include "media/tapeport.h"
#include "peripherals/fdc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
int flashPhase;
uint8_t scrChanged[6144];
int screenDirty;
int x_min, y_min, x_max, y_max;
int hsize, vsize;

namespace {

uint8_t* pDisplayBits;
int bytesPerLine;
uint8_t** bmAddrTable; // bitmap address of each pixel byte's leftmost pixel
ZXView* pView;

void EmptyDirtyState() {
    x_min = hsize - 1;
    y_min = vsize - 1;
    x_max = y_max = 0;
    screenDirty = 0;
    std::memset(scrChanged, 0, sizeof scrChanged);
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
    pDisplayBits = static_cast<uint8_t*>(pView->Bitmap()->Bits());
    bytesPerLine = pView->Bitmap()->BytesPerRow();
    if (bytesPerLine != 256) OrvMesg(MESG_FATAL, "%d bytes per line not supported", bytesPerLine);
    bmAddrTable = static_cast<uint8_t**>(std::malloc(6144 * sizeof(uint8_t*)));
    if (!bmAddrTable) OrvMesg(MESG_FATAL, "malloc failed in initImage()");
    for (int o = 0; o < 6144; ++o)
        bmAddrTable[o] = pDisplayBits + DtblX[o] + DtblY[o] * hsize;
}

// Draws one pixel byte: a bitmap pixel per Spectrum pixel. (The window shows
// the picture scaled; see ZXWindow.)
void screenWrite(unsigned offset, uint8_t byte) {
    const int x = DtblX[offset], y = DtblY[offset];
    const uint8_t attribute = RealMemory[ScreenSelect][6144 + (y >> 3) * 32 + (x >> 3)];
    uint8_t set = ink[attribute & 0x7F], clear = paper[attribute & 0x7F];
    if (flashPhase == 1 && (attribute & 0x80)) std::swap(set, clear);
    uint8_t* p = bmAddrTable[offset];
    for (int bit = 0x80; bit; bit >>= 1)
        *p++ = (byte & bit) ? set : clear;
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x + 7);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
    ++screenDirty;
}

void MarkCell(unsigned address) {
    const unsigned start = ((address & 0x300) << 3) | (address & 0xFF);
    for (unsigned o = start; o < start + 8 * 256; o += 256) {
        scrChanged[o] = 1;
        ++screenDirty;
    }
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
    EmptyDirtyState();
    SetPausedService(CheckEvents); // a paused machine still takes commands
    OnQuit(quitScreen);
}

void ScreenWrite(uint16_t address, uint8_t) {
    const unsigned offset = address & 0x3FFF;
    if (offset >= 6144) return;
    scrChanged[offset] = 1;
    ++screenDirty;
}

void AttrWrite(uint16_t address, uint8_t) {
    MarkCell(address);
}

void ForceScreenRefresh() {
    std::memset(scrChanged, 1, sizeof scrChanged);
    screenDirty += 6144;
}

void ScreenRefresh() {
    if (screenDirty == 0) return;
    if (!pView || !bmAddrTable) { // no window (machine tests) or shut down
        EmptyDirtyState();
        return;
    }
    const uint8_t* screen = RealMemory[ScreenSelect];
    pView->LockBitmap();
    for (unsigned o = 0; o < 6144; ++o)
        if (scrChanged[o]) screenWrite(o, screen[o]);
    pView->UnlockBitmap();
    pView->Refresh(BRect(float(x_min), float(y_min), float(x_max), float(y_max)));
    EmptyDirtyState();
}

void DoFlashing() {
    if (!ZXConfig::smpConf->flashing) return;
    flashPhase ^= 1;
    const uint8_t* attributes = RealMemory[ScreenSelect] + 6144;
    for (unsigned a = 0; a < 768; ++a)
        if (attributes[a] & 0x80) MarkCell(0x5800 + a);
}

void SetBorderColor(int color) {
    color &= 7;
    if (!pView) return;
    if (ZXConfig::smpConf->mono) {
        const uint8_t level = color >= 4 ? 255 : 0;
        pView->SetBorderColor(level, level, level);
    } else {
        pView->SetBorderColor(uint8_t(rgbVals[color][0] >> 8), uint8_t(rgbVals[color][1] >> 8),
                              uint8_t(rgbVals[color][2] >> 8));
    }
}

void quitScreen() {
    std::free(bmAddrTable);
    bmAddrTable = nullptr;
    if (pView && pView->Window()) {
        BMessage quit(B_QUIT_REQUESTED);
        quit.AddBool(kEmulationEndedField, true);
        pView->Window()->PostMessage(&quit);
    }
}

// --- command events -------------------------------------------------------------

namespace {

void AskAndRun(const char* prompt, bool save, void (*action)(char* name)) {
    if (char* name = Dialog(prompt, save)) action(name);
}

// The chosen image goes in whatever it holds (the drive reports it to the
// ROM), and one that cannot be used is also noted.
void InsertCheckedDisk(char* name, char drive) {
    InsertDisk(name, drive);
    if (!DiskImageUsable(name))
        NoteUnusableFile(std::string("disk image <") + name + "> for drive " + drive);
    else
        NoteFileUsed(name, kDiskFileType);
}

} // namespace

void CheckEvents() {
    for (;;) {
        // A closed main window asks for the normal shutdown at a frame boundary.
        if (kill_requested()) Quit(0);
        if (!pView) return;
        int32_t code = 0;
        if (read_port_etc(pView->EventPort(), &code, nullptr, 0, B_TIMEOUT, 0) < 0) return;
        switch (uint32_t(code)) {
        case kCmdNmi: Z80_NMI(); break;
        case kCmdSaveSnapshot:
            AskAndRun("Name of snapshot to save", true, [](char* n) {
                if (WriteSnapshot(n) != 0) NoteUnusableFile(std::string("snapshot <") + n + ">");
            });
            break;
        case kCmdLoadSnapshot:
            AskAndRun("Name of snapshot to load", false, [](char* n) { OpenSnapshotOrTape(n); });
            break;
        case kCmdDiskA:
            if (ZXConfig::smpConf->machine == 3)
                AskAndRun("Disk image for drive A", false,
                          [](char* n) { InsertCheckedDisk(n, 'A'); });
            break;
        case kCmdDiskB:
            if (ZXConfig::smpConf->machine == 3)
                AskAndRun("Disk image for drive B", false,
                          [](char* n) { InsertCheckedDisk(n, 'B'); });
            break;
        case kCmdSelectModel: {
            BAlert* alert = new BAlert("", "Select memory model.", "48", "128", "+3",
                                       B_WIDTH_AS_USUAL, B_EMPTY_ALERT);
            const int32_t answer = alert->Go();
            const int model = answer == 0 ? 48 : answer == 1 ? 128 : answer == 2 ? 3 : 0;
            if (model) SelectModel(model, 1);
            break;
        }
        case kCmdScreenDump:
            AskAndRun("Name of screen dump to save", true, [](char* n) {
                if (WriteScreenDump(n) != 0)
                    NoteUnusableFile(std::string("screen dump <") + n + ">");
            });
            break;
        case kCmdReset: Z80_Reset(); break;
        case kCmdQuit: Quit(0);
        default: TapeCommand(uint32_t(code)); break; // the deck's, else ignored
        }
    }
}

char* Dialog(const char* prompt, bool save) {
    static char* pResult = nullptr;
    std::free(pResult);
    pResult = nullptr;
    // Once shutdown is under way no panel opens: the answer is "none".
    if (kill_requested() || QuestionsClosed()) return nullptr;
    ZXFileDialog* dialog = new ZXFileDialog(save ? B_SAVE_PANEL : B_OPEN_PANEL, prompt);
    pResult = dialog->Go();
    return pResult && *pResult ? pResult : nullptr;
}
