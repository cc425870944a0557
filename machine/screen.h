// The display as the machine sees it: the stores to the displayed screen,
// the border colour, the FLASH phase and the screen switch reach the beam
// (machine/beam.h), which draws the frame image at their T-states; every
// `refresh` frames, and whenever the screen is to be shown as memory holds
// it now, the drawn part of the image goes to the host (machine/host.h).
// How the image is shown (colours, scaling, the window) is the host's
// business (host/ZXDisplay.h).
//
// Modelled: the picture and border as the beam draws them (see beam.h),
// FLASH every 16 frames, changed at the frame's start. The ULA's
// contention and its reads of the screen are machine/bus.h and
// machine/ulatiming.h.
//
// Threads: emulation thread only.
#pragma once

#include <cstdint>

extern int flashPhase; // 1: FLASH cells show ink and paper exchanged

// A store to the displayed screen's bitmap or attributes at `address` (any
// slot; the offset in the page counts), about to happen, at the processor's
// T-state now (Tstates).
void ScreenWrite(uint16_t address, uint8_t value);
void AttrWrite(uint16_t address, uint8_t value);
// The whole picture and border to be drawn again.
void ForceScreenRefresh();
// Draws the screen as memory holds it now (every marked byte, the border
// to the frame's end) and hands what was drawn to the host.
void ScreenRefresh();
// The frame's end in the loop: the beam draws the rest of the frame.
void FrameEnd();
// The beam draws up to the T-state now; the host gets what was drawn since
// the last time (the loop's frame work every `refresh` frames, a picture
// taken of a running machine).
void ShowFrame();
// The FLASH phase changes (the frame start, every 16 frames).
void DoFlashing();
// An OUT gives the border a new colour (0..7) at the T-state now.
void SetBorderColor(int color);
// The displayed screen is about to be switched at the T-state now.
void ScreenSwitching();
