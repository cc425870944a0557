// The beam: the picture and the border as the ULA draws them, into a frame
// image of the whole visible area, at the T-states it draws them.
//
// The frame image holds a pixel code per Spectrum pixel: 48 border pixels,
// the 256 of the picture and 48 more across; 48 border lines, the 192 of
// the picture and 56 more down (the lines from the frame's 16th, 15th on
// the 128K and +3, to its last). A pixel code is an attribute without its
// FLASH bit (ink in bits 0-2, paper 3-5, BRIGHT 6) with bit 7 set for a
// pixel that shows the ink; a border pixel is colour c as ink and paper,
// c * 9. The host turns the codes into its colours (machine/host.h).
//
// How time is kept: nothing is drawn as the processor runs. Every change
// to what the beam shows comes here first with its T-state in the frame,
// before it applies. A new border colour and the 128K's screen switch make
// the beam draw what it passed since it last drew, with the old state. A
// store to the displayed screen's bitmap or attributes can change only its
// own byte (an attribute: the cell's eight): when the ULA read that byte
// before the store, the beam draws it now as read and keeps it for the
// frame; otherwise the byte is marked. At the frame's end the beam draws
// the marked bytes, each as the ULA read it, and the rest of the border.
// The picture's bytes are drawn only when marked changed since the beam
// drew them last (a store, FLASH, a whole screen forced), so a store seen
// before the ULA reads its cell shows in this frame and one after it in
// the next (multicolour). The border is drawn up to each change of its
// colour as the change comes, and to the frame's end, only while it is not
// one colour from end to end. A frame with no change of the border and no
// store to the screen costs a scan of 192 line counts; only the frames the
// host is shown (every `refresh`) are drawn at all.
//
// Measured figures used (the ULA of the 48K and 128K as the published
// timing measurements describe it, see machine/ulatiming.h): the ULA
// reads the bitmap byte of each cell at the T-state CellRead gives and
// its attribute one T-state later; a store whose write cycle starts at
// T-state t is in memory from t + 1, when the processor's write strobe goes low, so a read
// at t + 1 or later sees it. The border colour is latched from an OUT to
// the ULA port one T-state into its I/O cycle (t + 1, when /IORQ and /WR
// go low) and shows from the next border block: the ULA draws the border
// in blocks of 8 pixels, 4 T-states, lined up with the picture's character
// columns (the 8-pixel horizontal resolution of the border reported by the
// loading-stripe and raster-bar measurements of real 48K and 128K
// machines).
//
// The +2A/+3's picture starts one T-state after the 128K's (14365), so its
// border blocks lie one T-state later; its gate array does not hold an OUT
// to the ULA port (no I/O contention). Not modelled: any other difference
// of the gate array's border and picture pipeline (the latch and the
// 8-pixel blocks are the 128K's, the cell reads the 128K's T-states, none
// measured on a +3 here), the ULA's snow with the I register in screen
// memory, the lines of the vertical blank.
//
// Threads: emulation thread only; the host reads the image when it is
// handed over, on the same thread.
#pragma once

#include <cstdint>

constexpr int kFrameWidth = 352;
constexpr int kFrameHeight = 296;
constexpr int kFramePictureLeft = 48; // the picture's top left pixel in the image
constexpr int kFramePictureTop = 48;

// The frame image as the beam drew it (pixel codes, see above).
extern uint8_t FrameImage[kFrameHeight][kFrameWidth];

// A rectangle of the frame image, both corners included; empty while
// right < left.
struct FrameRect {
    int left = kFrameWidth, top = kFrameHeight, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    void Include(int l, int t, int r, int b);
};

// The pixel code of a border colour (0..7).
constexpr uint8_t BorderCode(int colour) {
    return static_cast<uint8_t>((colour & 7) * 9);
}

// The T-state of the beam's frame at which image pixel (x, y) is drawn,
// on the model and line length in use.
int BeamTstateOf(int x, int y);

// The changes, each with the frame T-state of the processor's cycle that
// makes it (the bus cycle's start):
// the picture byte at `offset` (0..6143, in the screen page) or the cell
// of attribute offset (6144..6911) is about to be stored;
void BeamBeforeStore(unsigned offset, int tstate);
// the border becomes `colour` (0..7) by an OUT;
void BeamBorder(int colour, int tstate);
// the displayed screen is about to change (the 128K's 0x7FFD); afterwards
// every byte is marked (BeamMarkAll);
void BeamBeforeScreenSwitch(int tstate);
// every picture byte and the whole border to be drawn again (a snapshot, a
// model switch, the host's new image);
void BeamMarkAll();
// the FLASH phase changed: the cells with FLASH set are marked;
void BeamFlash();
// The beam draws what it passed up to T-state t: the picture bytes the ULA
// read before t (the border is drawn at its changes and the frame's end);
// a frame not to be drawn is drawn from t on.
void BeamTo(int tstate);
// The frame ends: the beam draws what is left of it; the next one starts,
// drawn when drawNext (a frame the host is not shown is not drawn: its
// marks wait for the next frame drawn, which draws each byte at its read).
void BeamFrameEnd(bool drawNext = true);
// Draws every marked byte now, whether the beam passed it or not, and the
// border to the frame's end: the screen as memory holds it now (start-up,
// the tape traps, tests).
void BeamDrawAll();

// What was drawn since the last Handover: its rectangle of the image and
// the marks (non-zero) of the screen bytes drawn, by offset in the screen
// page (6144); both cleared by Handover.
const FrameRect& BeamDrawn();
const uint8_t* BeamDrawnBytes();
void BeamHandover();
// Marked picture bytes still to be drawn.
int BeamPending();
// Takes the image as drawn: nothing marked, nothing waiting for the host,
// the border settled in `colour`, the frame at its start (a run started
// afresh, as the loop's tests do).
void BeamForget(int colour);
