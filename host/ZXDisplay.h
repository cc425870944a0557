// The display of the main window: the screen page drawn into the emulator
// view's 8-bit bitmap with the Spectrum colours (or black and white with
// `mono`), a pixel per Spectrum pixel (the window shows it scaled), FLASH,
// and the
// border painted in the Spectrum's border colour. The machine hands over
// the changed bytes (machine/screen.h) through its host (ZXHost.h).
//
// Threads: InitScreen runs on the window's thread before the emulation
// thread starts; the drawing on the emulation thread. The bitmap is shared
// with the window's thread: the drawing writes it under the view's bitmap
// lock, which the view's Draw takes too (see ZXView).
#pragma once

#include <cstdint>

class ZXView;

extern uint16_t rgbVals[16][3];      // the Spectrum colours; the chosen palette colours << 8
extern uint8_t colors[16];           // palette index of each Spectrum colour
extern uint8_t white, black;         // palette indices of pure white and black
extern uint8_t ink[128], paper[128]; // by attribute & 0x7F: set and clear pixel colours
// The bitmap rectangle drawn since the last refresh (empty: x_min = hsize - 1,
// y_min = vsize - 1, x_max = y_max = 0), and the bitmap's size in pixels.
extern int x_min, y_min, x_max, y_max;
extern int hsize, vsize;

// Prepares the display on the view (colours, bitmap tables, the FLASH phase,
// the exit hook quitScreen) and gives the machine the view's host (ZXHost).
void InitScreen(ZXView& view);
// The last exit hook: releases the tables and asks the main window to close.
void quitScreen();
