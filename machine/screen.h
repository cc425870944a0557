// The display as the machine sees it: marks the changed bytes of the
// displayed screen, keeps the FLASH phase, and every few frames hands the
// marked bytes to its host to draw (machine/host.h), which also hears of
// every change of the border colour. How the picture is drawn (colours,
// scaling, the window) is the host's business (host/ZXDisplay.h).
//
// Modelled: the screen as a whole every `refresh` frames and the border
// colour as the last OUT left it. Not modelled: the beam (changes within a
// frame, border effects). The ULA's contention and its reads of the
// screen are machine/bus.h and machine/ulatiming.h.
//
// Threads: emulation thread only.
#pragma once

#include <cstdint>

extern int flashPhase;  // 1: FLASH cells show ink and paper exchanged
extern int screenDirty; // marks since the last refresh; 0: nothing to draw

void ScreenWrite(uint16_t address, uint8_t value);
void AttrWrite(uint16_t address, uint8_t value);
void ForceScreenRefresh();
// Hands the marked bytes to the host and clears the marks.
void ScreenRefresh();
void DoFlashing();
void SetBorderColor(int color);
