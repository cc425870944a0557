// The display of the main window: the frame image the machine's beam drew
// (machine/beam.h: the picture and its border) converted into the emulator
// view's 8-bit bitmap with the Spectrum colours (or black and white with
// `mono`), a pixel per Spectrum pixel (the window shows it scaled). The view
// shows the picture with 30 pixels of the border around it, the middle of
// the image. The machine hands over the rectangle drawn (machine/screen.h)
// through its host (ZXHost.h).
//
// Threads: InitScreen runs on the window's thread before the emulation
// thread starts; the drawing on the emulation thread. The bitmap is shared
// with the window's thread: the drawing writes it under the view's bitmap
// lock, which the view's Draw takes too (see ZXView).
#pragma once

#include "machine/beam.h"

#include <cstdint>

class ZXView;

extern uint16_t rgbVals[16][3];      // the Spectrum colours; the chosen palette colours << 8
extern uint8_t colors[16];           // palette index of each Spectrum colour
extern uint8_t white, black;         // palette indices of pure white and black
extern uint8_t ink[128], paper[128]; // by attribute & 0x7F: set and clear pixel colours
// The border shown around the picture, in pixels, and the part of the frame
// image the view shows: from (kShownLeft, kShownTop), kShownWidth by
// kShownHeight.
constexpr int kShownBorder = 30;
constexpr int kShownLeft = kFramePictureLeft - kShownBorder;
constexpr int kShownTop = kFramePictureTop - kShownBorder;
constexpr int kShownWidth = 256 + 2 * kShownBorder;
constexpr int kShownHeight = 192 + 2 * kShownBorder;

// Prepares the display on the view (colours, bitmap tables, the FLASH phase,
// the exit hook quitScreen) and gives the machine the view's host (ZXHost).
void InitScreen(ZXView& view);
// The last exit hook: releases the tables and asks the main window to close.
void quitScreen();
