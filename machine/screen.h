// The display: marks changed screen bytes, converts them into the view's
// 8-bit bitmap (a pixel per Spectrum pixel; the window shows it scaled)
// every few frames with colours and FLASH, keeps the border colour, and
// (from this area) drains the view's command events and asks the user for
// file names.
//
// Threads: InitScreen runs on the window's thread before the emulation
// thread starts; everything else on the emulation thread. The bitmap is
// shared with the window's thread: ScreenRefresh writes it under the view's
// bitmap lock, which the view's Draw takes too (see ZXView). Without a view
// (machine tests) the marks are simply cleared at each refresh.
#pragma once

#include <cstdint>

class ZXView;

extern uint16_t rgbVals[16][3];      // the Spectrum colours; the chosen palette colours << 8
extern uint8_t colors[16];           // palette index of each Spectrum colour
extern uint8_t white, black;         // palette indices of pure white and black
extern uint8_t ink[128], paper[128]; // by attribute & 0x7F: set and clear pixel colours
extern int flashPhase;               // 1: FLASH cells show ink and paper exchanged
extern int screenDirty;              // marks since the last refresh; 0: nothing to draw
// The bitmap rectangle drawn since the last refresh (empty: x_min = hsize - 1,
// y_min = vsize - 1, x_max = y_max = 0), and the bitmap's size in pixels.
extern int x_min, y_min, x_max, y_max;
extern int hsize, vsize;

void InitScreen(ZXView& view);
void ScreenWrite(uint16_t address, uint8_t value);
void AttrWrite(uint16_t address, uint8_t value);
void ForceScreenRefresh();
void ScreenRefresh();
void DoFlashing();
void SetBorderColor(int color);
void quitScreen();

// Drains the view's command port without waiting (once per frame). When the
// main window asked the emulation thread to end (kill_thread), it runs the
// normal shutdown here, Quit(0), at the frame boundary.
void CheckEvents();

// Asks the user for a file name; blocks the calling thread until the panel
// closes. The result is owned here and valid until the next call; none
// (nullptr) when cancelled or empty.
char* Dialog(const char* prompt, bool save);
