// The beam (see beam.h).
#include "machine/beam.h"

#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "machine/tables.h"
#include "machine/ulatiming.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

uint8_t FrameImage[kFrameHeight][kFrameWidth];

void FrameRect::Include(int l, int t, int r, int b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
}

namespace {

constexpr int kBorderLeft = kFramePictureLeft;
constexpr int kPictureRight = kFramePictureLeft + 256; // first border pixel on the right
constexpr int kPictureBottom = kFramePictureTop + 192;
constexpr int kBytes = 192 * 32;
// T-states of a row of the image: 176, 2 pixels each.
constexpr int kRowTstates = kFrameWidth / 2;
// The write strobe and the OUT's latch come one T-state into their cycle.
constexpr int kStoreLatch = 1;
constexpr int kOutLatch = 1;
constexpr int kAttributeAfter = 1;
constexpr int kBorderBlock = 4; // T-states of a border block of 8 pixels

// The border.
int borderColour = 7;
int borderDrawnTo = 0;      // the frame T-state up to which this frame's border is drawn
bool borderSettled = true;  // the image's whole border shows borderColour
bool borderChanged = false; // a change came in this frame

// A machine switched on: a white border around a picture of zeros (black
// on black), as memory starts.
const bool imageStarted = [] {
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            if (y < kFramePictureTop || y >= kFramePictureTop + 192 || x < kFramePictureLeft ||
                x >= kFramePictureLeft + 256)
                FrameImage[y][x] = BorderCode(7);
    return true;
}();

// The T-state of the ULA's read of each picture byte (its bitmap byte) in
// the frame, for the model and line length in use.
int readAt[192][32];

// Whether this frame is drawn: only those the host is shown are (the marks
// wait for the next one drawn, which draws each at its read).
bool drawing = true;

// The T-state of the ULA's read of the byte drawnTo (reading order): a
// T-state up to it passes nothing new. INT_MIN: to be worked out.
int nextRead = INT_MIN;

// Where the image lies in the frame of the model and line length in use.
struct Geometry {
    int machine = -1, lineTstates = -1;
    uint64_t lineReciprocal = 0; // 2^32 / lineTstates, rounded up: a division as a product
    int frameTstates = 0;
    int pictureStart = 0; // the T-state of the picture's top left pixel
    int firstRead = 0;    // of the ULA's read of the top left bitmap byte
    int RowStart(int y) const {
        return pictureStart + (y - kFramePictureTop) * lineTstates - kBorderLeft / 2;
    }
};

Geometry geometry;

const Geometry& Current() {
    const int machine = ZXConfig::smpConf ? ZXConfig::smpConf->machine.load() : 48;
    const int line = cyclesPerLine >= kRowTstates ? cyclesPerLine : kRowTstates;
    if (geometry.machine != machine || geometry.lineTstates != line) {
        const ula::Timing& timing = ula::TimingOf(machine);
        const bool before = geometry.machine >= 0;
        geometry.machine = machine;
        geometry.lineTstates = line;
        geometry.lineReciprocal = ((uint64_t{1} << 32) + uint64_t(line) - 1) / uint64_t(line);
        geometry.frameTstates = line * (linesPerFrame > 0 ? linesPerFrame : timing.linesPerFrame);
        geometry.pictureStart = timing.firstPixel / timing.tstatesPerLine * line +
                                timing.firstPixel % timing.tstatesPerLine;
        geometry.firstRead = geometry.pictureStart + timing.firstCellRead - timing.firstPixel;
        for (int y = 0; y < 192; ++y)
            for (int column = 0; column < 32; ++column)
                readAt[y][column] = geometry.firstRead + y * line +
                                    (column / 2) * ula::kCellPairTstates + (column % 2) * 2;
        if (before) borderSettled = false; // its changes fall elsewhere now
        nextRead = INT_MIN;
    }
    return geometry;
}

// The marks: which picture bytes changed since the beam drew them, in the
// order the ULA reads them (line by line, column by column), with a count
// per line.
uint8_t pending[192][32];
int linePending[192];
int pendingCount = 0;
int drawnTo = 0; // bytes (in reading order) the beam passed in this frame
// The frame in which the beam last saw a store land on a byte after the
// ULA read it: the byte keeps what the read drew, its mark waits for the
// next frame.
uint32_t stamp[192][32];
uint32_t frameStamp = 1;

// What was drawn since the last handover.
FrameRect drawnRect;
uint8_t drawnBytes[kBytes];

constexpr unsigned OffsetOf(int y, int column) {
    return static_cast<unsigned>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | column);
}

// The T-state offset within its line of the ULA's read of a column.
constexpr int ColumnRead(int column) {
    return (column / 2) * ula::kCellPairTstates + (column % 2) * 2;
}

// The bytes, in reading order, the ULA has read before T-state t.
int ReadBefore(const Geometry& g, int t) {
    const int from = t - g.firstRead;
    if (from <= 0) return 0;
    // Exact for the T-states of a frame: from / lineTstates has a fraction
    // of at most 1 - 1 / lineTstates, far from the product's error.
    const int y = int((uint64_t(from) * g.lineReciprocal) >> 32);
    if (y >= 192) return kBytes;
    const int at = from - y * g.lineTstates;
    // Column 2p is read at 8p, column 2p + 1 at 8p + 2.
    const int even = at > 0 ? std::min(16, (at - 1) / 8 + 1) : 0;
    const int odd = at > 2 ? std::min(16, (at - 3) / 8 + 1) : 0;
    return y * 32 + even + odd;
}

void Mark(int y, int column) {
    if (pending[y][column]) return;
    pending[y][column] = 1;
    ++linePending[y];
    ++pendingCount;
}

// For each bitmap byte, 0x80 in the bytes (in memory order, leftmost
// pixel first) of its set pixels.
constexpr std::array<uint64_t, 256> kInkBits = [] {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i)) table[size_t(b)] |= uint64_t{0x80} << (8 * i);
    return table;
}();
static_assert(std::endian::native == std::endian::little, "pixel codes stored as one word");

// Eight pixel codes of the byte at column on picture line y, as the ULA reads it now.
inline __attribute__((always_inline)) void DrawCell(const uint8_t* screen, int y, int column,
                                                    uint8_t flashing) {
    const unsigned offset = OffsetOf(y, column);
    const uint8_t attribute = screen[6144 + (y >> 3) * 32 + column];
    uint8_t bits = screen[offset];
    if (attribute & flashing) bits = static_cast<uint8_t>(~bits);
    // The paper's code in every byte, bit 7 set where the bitmap's bit is
    // (leftmost pixel first in memory).
    const uint64_t codes = (attribute & 0x7F) * 0x0101010101010101ull | kInkBits[bits];
    std::memcpy(&FrameImage[kFramePictureTop + y][kFramePictureLeft + column * 8], &codes, 8);
    drawnBytes[offset] = 1;
}

uint8_t Flashing() {
    return flashPhase == 1 ? 0x80 : 0x00; // FLASH cells exchange ink and paper
}

// Draws one marked byte now.
void DrawOne(int y, int column) {
    DrawCell(RealMemory[ScreenSelect], y, column, Flashing());
    pending[y][column] = 0;
    --linePending[y];
    --pendingCount;
    const int x = kFramePictureLeft + column * 8;
    drawnRect.Include(x, kFramePictureTop + y, x + 7, kFramePictureTop + y);
}

// Draws the marked bytes among those in reading order [from, to), but for
// those a store landed on after their read in this frame.
void DrawPicture(int from, int to) {
    if (pendingCount == 0 || from >= to) return;
    const uint8_t* screen = RealMemory[ScreenSelect];
    const uint8_t flashing = Flashing();
    for (int y = from / 32; y <= (to - 1) / 32; ++y) {
        if (linePending[y] == 0) continue;
        const int first = y == from / 32 ? from % 32 : 0;
        const int last = y == (to - 1) / 32 ? (to - 1) % 32 : 31;
        uint8_t* marks = pending[y];
        const uint32_t* stamps = stamp[y];
        int drawn = 0, left = 0, right = 0;
        for (int column = first; column <= last; ++column) {
            if (!marks[column] || stamps[column] == frameStamp) continue;
            marks[column] = 0;
            if (drawn++ == 0) left = column;
            right = column;
            DrawCell(screen, y, column, flashing);
        }
        if (drawn == 0) continue;
        linePending[y] -= drawn;
        pendingCount -= drawn;
        drawnRect.Include(kFramePictureLeft + left * 8, kFramePictureTop + y,
                          kFramePictureLeft + right * 8 + 7, kFramePictureTop + y);
    }
}

// The picture up to T-state t: the bytes the ULA read before it.
void PictureTo(int t) {
    if (!drawing || t <= nextRead) return;
    const Geometry& g = Current();
    const int to = ReadBefore(g, t);
    if (to > drawnTo) {
        DrawPicture(drawnTo, to);
        drawnTo = to;
    }
    nextRead = drawnTo < kBytes
                   ? g.firstRead + (drawnTo / 32) * g.lineTstates + ColumnRead(drawnTo % 32)
                   : INT_MAX;
}

// Fills the border pixels the beam draws in T-states [from, to).
void DrawBorder(int from, int to, int colour) {
    const Geometry& g = Current();
    if (from >= to) return;
    const uint8_t code = BorderCode(colour);
    const int firstRow = std::max(0, (from - g.RowStart(0)) / g.lineTstates - 1);
    const int lastRow = std::min(kFrameHeight - 1, (to - g.RowStart(0)) / g.lineTstates + 1);
    for (int y = firstRow; y <= lastRow; ++y) {
        const int start = g.RowStart(y);
        const int x0 = std::clamp(2 * (from - start), 0, kFrameWidth);
        const int x1 = std::clamp(2 * (to - start), 0, kFrameWidth);
        if (x0 >= x1) continue;
        uint8_t* row = FrameImage[y];
        if (y < kFramePictureTop || y >= kPictureBottom) {
            std::memset(row + x0, code, size_t(x1 - x0));
        } else {
            if (x0 < kBorderLeft)
                std::memset(row + x0, code, size_t(std::min(x1, kBorderLeft) - x0));
            if (x1 > kPictureRight) {
                const int l = std::max(x0, kPictureRight);
                std::memset(row + l, code, size_t(x1 - l));
            }
        }
        drawnRect.Include(x0, y, x1 - 1, y);
    }
}

// The first border block boundary at or after t: blocks lie on the
// picture's columns, every 4 T-states from its first pixel.
int BorderBlockAt(const Geometry& g, int t) {
    const int from = t - g.pictureStart;
    const int blocks = from >= 0 ? (from + kBorderBlock - 1) / kBorderBlock : from / kBorderBlock;
    return g.pictureStart + blocks * kBorderBlock;
}

} // namespace

int BeamTstateOf(int x, int y) {
    return Current().RowStart(y) + x / 2;
}

namespace {

// A store reaches the byte at column of picture line y at T-state t; the
// ULA reads what the store changes readAfter T-states after the byte's
// bitmap read. Only this byte can change: when the ULA read it before the
// store, it is drawn now as read (if marked) and keeps that in this frame.
inline __attribute__((always_inline)) void StoreTo(int y, int column, int readAfter, int t) {
    if (drawing && stamp[y][column] != frameStamp && y * 32 + column >= drawnTo) {
        if (readAt[y][column] + readAfter < t + kStoreLatch) {
            if (pending[y][column]) DrawOne(y, column);
            stamp[y][column] = frameStamp;
        }
    }
    Mark(y, column);
}

} // namespace

void BeamBeforeStore(unsigned offset, int tstate) {
    if (geometry.machine < 0) Current(); // the read table, once
    if (offset < 6144) {
        StoreTo(DtblY[offset], static_cast<int>(offset & 31), 0, tstate);
    } else {
        // The ULA reads an attribute a T-state after its bitmap byte.
        const unsigned cell = offset - 6144;
        const int top = static_cast<int>(cell >> 5) * 8;
        for (int y = top; y < top + 8; ++y)
            StoreTo(y, static_cast<int>(cell & 31), kAttributeAfter, tstate);
    }
}

void BeamBorder(int colour, int tstate) {
    colour &= 7;
    if (colour == borderColour) return;
    const int at = BorderBlockAt(Current(), tstate + kOutLatch);
    if (drawing) {
        if (!borderSettled) DrawBorder(borderDrawnTo, at, borderColour);
        borderDrawnTo = std::max(borderDrawnTo, at);
    }
    borderSettled = false;
    borderChanged = true;
    borderColour = colour;
}

void BeamBeforeScreenSwitch(int tstate) {
    PictureTo(tstate + kOutLatch);
}

void BeamMarkAll() {
    for (int y = 0; y < 192; ++y) {
        std::memset(pending[y], 1, sizeof pending[y]);
        linePending[y] = 32;
    }
    pendingCount = kBytes;
    borderSettled = false;
}

void BeamFlash() {
    const uint8_t* attributes = RealMemory[ScreenSelect] + 6144;
    for (int cell = 0; cell < 768; ++cell)
        if (attributes[cell] & 0x80)
            for (int y = (cell >> 5) * 8; y < (cell >> 5) * 8 + 8; ++y)
                Mark(y, cell & 31);
}

void BeamTo(int tstate) {
    drawing = true; // a frame not to be drawn is drawn from here on
    PictureTo(tstate);
    if (!borderSettled && tstate > borderDrawnTo) {
        const int at = BorderBlockAt(Current(), tstate);
        DrawBorder(borderDrawnTo, at, borderColour);
        borderDrawnTo = at;
    }
}

void BeamFrameEnd(bool drawNext) {
    const Geometry& g = Current();
    if (drawing) {
        DrawPicture(drawnTo, kBytes);
        if (!borderSettled) {
            DrawBorder(borderDrawnTo, g.RowStart(kFrameHeight - 1) + kRowTstates, borderColour);
            borderSettled = !borderChanged;
        }
    }
    drawing = drawNext;
    ++frameStamp;
    drawnTo = 0;
    nextRead = INT_MIN;
    borderDrawnTo = 0;
    borderChanged = false;
}

void BeamDrawAll() {
    drawing = true;
    BeamFrameEnd(true);
    DrawPicture(0, kBytes);
}

const FrameRect& BeamDrawn() {
    return drawnRect;
}

const uint8_t* BeamDrawnBytes() {
    return drawnBytes;
}

void BeamHandover() {
    drawnRect = FrameRect();
    std::memset(drawnBytes, 0, sizeof drawnBytes);
}

int BeamPending() {
    return pendingCount;
}

void BeamForget(int colour) {
    borderColour = colour & 7;
    std::memset(pending, 0, sizeof pending);
    std::memset(linePending, 0, sizeof linePending);
    pendingCount = 0;
    ++frameStamp;
    drawnTo = 0;
    nextRead = INT_MIN;
    borderDrawnTo = 0;
    borderChanged = false;
    borderSettled = true;
    drawing = true;
    BeamHandover();
}
