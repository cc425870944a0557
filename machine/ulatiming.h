// The ULA's timing per model: the frame's geometry, where the picture lies
// in it, the T-states at which the ULA reads each cell of the screen, and
// how it delays the processor (memory and I/O contention).
//
// T-states are counted from the start of the frame, the T-state at which
// /INT goes low (frame T-state 0). The picture is 192 lines of 256 pixels;
// each picture line takes 128 T-states, 4 per character cell, in which the
// ULA reads, every 8 T-states, two cells: the bitmap byte of the first,
// its attribute, the bitmap byte of the second and its attribute on four
// T-states in a row, then leaves the bus alone for four.
//
// Figures: the published timings of the three machines (the contention
// start and pattern of the 48K and 128K from the measurements collected in
// the comp.sys.sinclair FAQ, the +2A/+3's from the same source; the ULA's
// read T-states of the 48K from the floating bus measurements of the
// 1990s, shifted for the 128K and +3 as their picture is).
//
// Threads: constants only.
#pragma once

#include <cstdint>

namespace ula {

constexpr int kPictureLines = 192;
constexpr int kPictureColumns = 32;      // character cells across
constexpr int kPictureLineTstates = 128; // 4 T-states per cell
constexpr int kCellPairTstates = 8;      // two cells read, then four idle T-states

struct Timing {
    int tstatesPerLine;
    int linesPerFrame;
    int frameTstates;
    // The first pixel of the picture (top left) appears at this T-state.
    int firstPixel;
    // The ULA reads the bitmap byte of the top left cell at this T-state;
    // the others at CellRead below, each attribute one T-state after its
    // bitmap byte.
    int firstCellRead;
    // The first T-state at which a contended access is delayed: position 0
    // of the delay pattern on the picture's first line. The pattern repeats
    // every 8 T-states for the 128 T-states of each picture line.
    int firstContended;
    uint8_t pattern[8];     // wait states by position in the 8 T-states
    int interruptLength;    // T-states /INT is held from the frame start
    bool ioContended;       // the ULA port and contended high bytes delay I/O
    bool internalContended; // cycles without a memory request are delayed too
};

// 48K: 312 lines of 224 T-states at 3.5 MHz.
inline constexpr Timing kTiming48 = {
    224, 312, 69888, 14336, 14338, 14335, {6, 5, 4, 3, 2, 1, 0, 0}, 32, true, true};
// 128K and +2: 311 lines of 228 T-states at 3.5469 MHz.
inline constexpr Timing kTiming128 = {
    228, 311, 70908, 14364, 14366, 14361, {6, 5, 4, 3, 2, 1, 0, 0}, 36, true, true};
// +2A and +3: the 128K's frame, their own gate array's pattern, which
// delays memory requests only, and no I/O contention. Their picture starts
// one T-state after the 128K's, at 14365 (the figure Debian's libspectrum
// gives for both, libspectrum_timings_top_left_pixel; it gives 14336 for
// the 48K as here, and 14362 for the 128K where the 128K's published
// timing table, used here, has 14364). The cell reads are the 128K's, not
// measured for the gate array.
inline constexpr Timing kTiming3 = {
    228, 311, 70908, 14365, 14366, 14365, {1, 0, 7, 6, 5, 4, 3, 2}, 32, false, false};

static_assert(kTiming48.frameTstates == kTiming48.linesPerFrame * kTiming48.tstatesPerLine);
static_assert(kTiming128.frameTstates == kTiming128.linesPerFrame * kTiming128.tstatesPerLine);
static_assert(kTiming3.frameTstates == kTiming3.linesPerFrame * kTiming3.tstatesPerLine);

// The timing of a model (48, 128 or 3).
constexpr const Timing& TimingOf(int machine) {
    return machine == 48 ? kTiming48 : machine == 128 ? kTiming128 : kTiming3;
}

// The frame T-state at which the ULA reads the bitmap byte of cell column
// (0..31) on picture line y (0..191); the attribute follows one T-state later.
constexpr int CellRead(const Timing& timing, int column, int y) {
    return timing.firstCellRead + y * timing.tstatesPerLine + (column / 2) * kCellPairTstates +
           (column % 2) * 2;
}

// The offset in the displayed screen page of the byte the ULA reads at
// frame T-state t: a bitmap byte (0x0000..0x17FF) or an attribute
// (0x1800..0x1AFF); -1 when it reads none (the border, the idle T-states).
constexpr int ReadAt(const Timing& timing, int t) {
    const int from = t - timing.firstCellRead;
    if (from < 0) return -1;
    const int y = from / timing.tstatesPerLine;
    const int at = from % timing.tstatesPerLine;
    if (y >= kPictureLines || at >= kPictureLineTstates || at % kCellPairTstates >= 4) return -1;
    const int column = (at / kCellPairTstates) * 2 + (at % kCellPairTstates) / 2;
    if (at % 2) return 0x1800 + (y / 8) * kPictureColumns + column;
    return ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | column;
}

// The wait states a contended access starting at frame T-state t gets.
constexpr int Delay(const Timing& timing, int t) {
    const int from = t - timing.firstContended;
    if (from < 0) return 0;
    const int line = from / timing.tstatesPerLine;
    const int at = from % timing.tstatesPerLine;
    if (line >= kPictureLines || at >= kPictureLineTstates) return 0;
    return timing.pattern[at % 8];
}

static_assert(Delay(kTiming48, 14334) == 0 && Delay(kTiming48, 14335) == 6 &&
              Delay(kTiming48, 14342) == 0 && Delay(kTiming48, 14335 + 128) == 0 &&
              Delay(kTiming48, 14335 + 224) == 6);
static_assert(ReadAt(kTiming48, 14337) == -1 && ReadAt(kTiming48, 14338) == 0 &&
              ReadAt(kTiming48, 14339) == 0x1800 && ReadAt(kTiming48, 14340) == 1 &&
              ReadAt(kTiming48, 14341) == 0x1801 && ReadAt(kTiming48, 14342) == -1 &&
              ReadAt(kTiming48, 14338 + 224) == 0x100 && ReadAt(kTiming48, 14338 + 8) == 2);

} // namespace ula
