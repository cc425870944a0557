// The display: marks changed screen bytes, converts them into the view's
// 8-bit bitmap every few frames with colours, scaling and FLASH, keeps the
// border colour, and (from this area) drains the view's command events and
// asks the user for file names.
//
// Threads: InitScreen runs on the window's thread before the emulation
// thread starts; everything else on the emulation thread. The bitmap is
// shared with the window's thread (see ZXView for how they are kept apart).
#pragma once

#include <cstdint>

class ZXView;

extern uint8_t colors[16]; // palette index of each Spectrum colour
extern uint8_t white, black;
extern int flashPhase;

void InitScreen(ZXView& view);
void ScreenWrite(uint16_t address, uint8_t value);
void AttrWrite(uint16_t address, uint8_t value);
void ForceScreenRefresh();
void ScreenRefresh();
void DoFlashing();
void SetBorderColor(int color);
void quitScreen();

// Drains the view's command port without waiting (once per frame).
void CheckEvents();

// Asks the user for a file name; blocks the calling thread until the panel
// closes. The result is owned here and valid until the next call; none
// (nullptr) when cancelled or empty.
char* Dialog(const char* prompt, bool save);
